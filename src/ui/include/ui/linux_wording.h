#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace velmora::ui {

// The one reviewed table of texts that would tell a Linux user something false about their own
// machine ("this Mac", the LiteRT runtime, Apple's settings and apps), whole sentences in and
// whole sentences out. Every other text passes unchanged; texts about another device's data
// keep their words and are not listed.
QString linuxWording(const QString& sentence);
const std::vector<std::pair<QString, QString>>& linuxWordingTable();

}  // namespace velmora::ui
