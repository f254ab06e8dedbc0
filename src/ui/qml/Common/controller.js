// Reaching the controller's operations and computed values from views. Operations live on
// the controller or on its facets (appModel.chat, appModel.models, ...); a view names the
// operation and this finds it, so a view does not break while a facet is still missing.
.pragma library

function facetsOf(appModel) {
    if (!appModel)
        return []
    return [appModel.chat, appModel.models, appModel.images, appModel.workspace, appModel.account, appModel].filter(function (f) {
        return f !== undefined && f !== null
    })
}

// Calls the first operation of that name; returns its result, or undefined when none exists.
function invoke(appModel, name) {
    var args = Array.prototype.slice.call(arguments, 2)
    var facets = facetsOf(appModel)
    for (var i = 0; i < facets.length; ++i) {
        if (typeof facets[i][name] === "function")
            return facets[i][name].apply(facets[i], args)
    }
    return undefined
}

// Reads the first value of that name; the fallback when no facet has it.
function value(appModel, name, fallback) {
    var facets = facetsOf(appModel)
    for (var i = 0; i < facets.length; ++i) {
        var v = facets[i][name]
        if (v !== undefined && typeof v !== "function")
            return v === null ? fallback : v
    }
    return fallback
}
