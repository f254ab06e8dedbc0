#!/usr/bin/env python3
"""An independent NumPy forward pass of Gemma 3n's vision tower and projector, in float64.

  gemma3n_vision.py embed PROJECTOR.gguf IMAGE.rgb OUT.f32
      IMAGE.rgb: the projector's image_size square, three bytes a pixel.
      OUT.f32: the image's embeddings, tokens x width little-endian float32.
  gemma3n_vision.py fit IMAGE.rgb WIDTH HEIGHT SIDE OUT.rgb
      The picture resized bilinearly in floating point, its aspect ratio kept, into a SIDE square on black.

Maps are channels x rows x columns here (the runtime keeps channels last). GELU is the tanh form and
every norm's epsilon 1e-6, as the reference runtime computes them.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gemma4_vision import gelu_tanh, read_gguf  # noqa: E402

EPS = 1e-6


def channel_norm(x, weight):
    """RMS norm over the channels of every pixel; none without a weight."""
    if weight is None:
        return x
    return x / np.sqrt(np.mean(x * x, axis=0, keepdims=True) + EPS) * weight[:, None, None]


def padding(size, kernel, stride):
    """(before, after) for one axis: symmetric at stride 1, else 'same' with the odd pixel after."""
    if stride == 1:
        return kernel // 2, kernel // 2
    out = -(-size // stride)
    total = max(0, (out - 1) * stride + kernel - size)
    return total // 2, total - total // 2


def convolve(x, w, stride, depthwise=False):
    """x: C x H x W; w: out x in x k x k (depthwise: C x 1 x k x k)."""
    k = w.shape[-1]
    (top, bottom), (left, right) = padding(x.shape[1], k, stride), padding(x.shape[2], k, stride)
    xp = np.pad(x, ((0, 0), (top, bottom), (left, right)))
    h, wd = (xp.shape[1] - k) // stride + 1, (xp.shape[2] - k) // stride + 1
    out = np.zeros((x.shape[0] if depthwise else w.shape[0], h, wd))
    for ky in range(k):
        for kx in range(k):
            patch = xp[:, ky:ky + stride * h:stride, kx:kx + stride * wd:stride]
            if depthwise:
                out += w[:, 0, ky, kx][:, None, None] * patch
            else:
                out += np.einsum("oi,ihw->ohw", w[:, :, ky, kx], patch)
    return out


def pointwise(x, w):
    return np.einsum("oi,ihw->ohw", w[:, :, 0, 0], x)


def blocks_of(t):
    """The blocks, stage by stage, with the stride each starts with, and the stages' last indices."""
    found, ends = [], []
    for stage in range(4):
        i = 0
        while True:
            p = "v.blk.%d.%d." % (stage, i)
            if not any(p + s in t for s in ("conv_exp.weight", "attn.query.proj.weight", "dw_start.conv.weight",
                                            "pw_exp.conv.weight")):
                break
            found.append((p, 2 if i == 0 else 1))
            i += 1
        if i > 0:
            ends.append(len(found) - 1)
    return found, ends


def block(t, p, stride, x):
    g = t.get
    if p + "conv_exp.weight" in t:
        y = gelu_tanh(channel_norm(convolve(x, t[p + "conv_exp.weight"], stride), g(p + "bn1.weight")))
        y = channel_norm(pointwise(y, t[p + "conv_pwl.weight"]), g(p + "bn2.weight"))
        return y + x if stride == 1 and y.shape == x.shape else y
    if p + "attn.query.proj.weight" in t:
        h = channel_norm(x, g(p + "norm.weight"))
        c, rows, cols = h.shape

        def head_input(side):
            down = g(p + "attn.%s.down_conv.weight" % side)
            if down is None:
                return h
            return channel_norm(convolve(h, down, 2, depthwise=True), g(p + "attn.%s.norm.weight" % side))

        q = pointwise(h, t[p + "attn.query.proj.weight"])
        k = pointwise(head_input("key"), t[p + "attn.key.proj.weight"])
        v = pointwise(head_input("value"), t[p + "attn.value.proj.weight"])
        d = k.shape[0]
        heads = q.shape[0] // d
        q = q.reshape(heads, d, rows * cols).transpose(0, 2, 1)          # heads x N x d
        k = k.reshape(d, -1).T                                            # M x d
        v = v.reshape(d, -1).T
        scores = q @ k.T / math.sqrt(d)
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        scores /= scores.sum(axis=-1, keepdims=True)
        attended = (scores @ v).transpose(0, 2, 1).reshape(heads * d, rows, cols)
        y = pointwise(attended, t[p + "attn.output.proj.weight"])
        if p + "layer_scale.gamma" in t:
            y = y * t[p + "layer_scale.gamma"].reshape(-1)[:, None, None]
        return y + x
    y = x
    if p + "dw_start.conv.weight" in t:
        y = channel_norm(convolve(y, t[p + "dw_start.conv.weight"], 1, depthwise=True), g(p + "dw_start.bn.weight"))
    if p + "pw_exp.conv.weight" in t:
        y = gelu_tanh(channel_norm(pointwise(y, t[p + "pw_exp.conv.weight"]), g(p + "pw_exp.bn.weight")))
    if p + "dw_mid.conv.weight" in t:
        y = gelu_tanh(channel_norm(convolve(y, t[p + "dw_mid.conv.weight"], stride, depthwise=True),
                                   g(p + "dw_mid.bn.weight")))
    if p + "pw_proj.conv.weight" in t:
        y = channel_norm(pointwise(y, t[p + "pw_proj.conv.weight"]), g(p + "pw_proj.bn.weight"))
    if p + "layer_scale.gamma" in t:
        y = y * t[p + "layer_scale.gamma"].reshape(-1)[:, None, None]
    return y + x if y.shape == x.shape else y


def embed(meta, t, pixels):
    side = meta["clip.vision.image_size"]
    mean = np.array(meta["clip.vision.image_mean"][:3])
    std = np.array(meta["clip.vision.image_std"][:3])
    x = ((pixels.reshape(side, side, 3) / 255.0 - mean) / std).transpose(2, 0, 1)
    x = convolve(x, t["v.conv_stem.conv.weight"], 2)
    if "v.conv_stem.conv.bias" in t:
        x = x + t["v.conv_stem.conv.bias"].reshape(-1)[:, None, None]
    x = gelu_tanh(channel_norm(x, t.get("v.conv_stem.bn.weight")))
    found, ends = blocks_of(t)
    fuse_at = [ends[2], ends[3]] if len(ends) >= 4 else [len(found) - 1]
    kept = []
    for i, (p, stride) in enumerate(found):
        x = block(t, p, stride, x)
        if i in fuse_at:
            kept.append(x)
    size = kept[0].shape[1]
    x = np.concatenate([np.repeat(np.repeat(m, size // m.shape[1], axis=1), size // m.shape[2], axis=2) for m in kept])
    g = t.get
    if "v.msfa.ffn.pw_exp.conv.weight" in t:
        x = gelu_tanh(channel_norm(pointwise(x, t["v.msfa.ffn.pw_exp.conv.weight"]), g("v.msfa.ffn.pw_exp.bn.weight")))
    if "v.msfa.ffn.pw_proj.conv.weight" in t:
        x = channel_norm(pointwise(x, t["v.msfa.ffn.pw_proj.conv.weight"]), g("v.msfa.ffn.pw_proj.bn.weight"))
    if x.shape[1] > 16:
        f = x.shape[1] // 16
        c = x.shape[0]
        x = x.reshape(c, 16, f, 16, f).mean(axis=(2, 4))
    x = channel_norm(x, g("v.msfa.norm.weight"))
    c = x.shape[0]
    tokens = x.reshape(c, -1).T * math.sqrt(c)
    tokens = tokens / np.sqrt(np.mean(tokens * tokens, axis=-1, keepdims=True) + EPS) * t["mm.soft_emb_norm.weight"]
    tokens = tokens @ t["mm.input_projection.weight"].T
    return tokens / np.sqrt(np.mean(tokens * tokens, axis=-1, keepdims=True) + EPS)


def resample_matrix(size_in, size_out):
    """Bilinear weights, the triangle widened by the shrink factor, each output's weights summing to one."""
    scale = size_in / size_out
    stretch = max(scale, 1.0)
    centres = (np.arange(size_out) + 0.5) * scale
    inputs = np.arange(size_in) + 0.5
    w = np.maximum(0.0, 1.0 - np.abs((inputs[None, :] - centres[:, None]) / stretch))
    return w / w.sum(axis=1, keepdims=True)


def fit(pixels, width, height, side):
    image = pixels.reshape(height, width, 3).astype(np.float64)
    scale = min(np.float32(side) / np.float32(width), np.float32(side) / np.float32(height))
    new_width = min(int(math.ceil(np.float32(width) * scale)), side)
    new_height = min(int(math.ceil(np.float32(height) * scale)), side)
    if new_width != width:
        image = np.clip(np.round(np.einsum("ox,yxc->yoc", resample_matrix(width, new_width), image)), 0, 255)
    if new_height != height:
        image = np.clip(np.round(np.einsum("oy,yxc->oxc", resample_matrix(height, new_height), image)), 0, 255)
    out = np.zeros((side, side, 3))
    top, left = (side - new_height) // 2, (side - new_width) // 2
    out[top:top + new_height, left:left + new_width] = image
    return out.astype(np.uint8)


def main(argv):
    if len(argv) == 5 and argv[1] == "embed":
        meta, tensors = read_gguf(argv[2])
        pixels = np.fromfile(argv[3], dtype=np.uint8).astype(np.float64)
        embed(meta, tensors, pixels).astype("<f4").tofile(argv[4])
    elif len(argv) == 7 and argv[1] == "fit":
        pixels = np.fromfile(argv[2], dtype=np.uint8)
        fit(pixels, int(argv[3]), int(argv[4]), int(argv[5])).tofile(argv[6])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
