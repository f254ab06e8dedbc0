#!/usr/bin/env python3
"""An independent NumPy forward pass of the Gemma 4 vision tower and projector, in float64.

  gemma4_vision.py embed PROJECTOR.gguf IMAGE.rgb WIDTH HEIGHT OUT.f32
      IMAGE.rgb: WIDTH x HEIGHT pixels, three bytes each, already at a size the encoder takes.
      OUT.f32: the image's embeddings, tokens x width little-endian float32.
  gemma4_vision.py resize IMAGE.rgb WIDTH HEIGHT NEW_WIDTH NEW_HEIGHT OUT.rgb
      Bicubic resampling (a = -0.5, the kernel widened by the shrink factor) in floating point.
"""
import struct
import sys

import numpy as np


def read_gguf(path):
    data = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from("<" + fmt, data, pos)
        pos += struct.calcsize("<" + fmt)
        return values[0]

    def string():
        nonlocal pos
        n = take("Q")
        text = data[pos:pos + n].decode("utf-8")
        pos += n
        return text

    scalars = {0: "B", 1: "b", 2: "H", 3: "h", 4: "I", 5: "i", 6: "f", 7: "?", 10: "Q", 11: "q", 12: "d"}

    def value(kind):
        if kind in scalars:
            return take(scalars[kind])
        if kind == 8:
            return string()
        if kind == 9:
            element, count = take("I"), take("Q")
            return [value(element) for _ in range(count)]
        raise ValueError("unknown metadata type %d" % kind)

    assert data[:4] == b"GGUF"
    pos = 4
    take("I")
    tensor_count, key_count = take("Q"), take("Q")
    meta = {}
    for _ in range(key_count):
        key = string()
        meta[key] = value(take("I"))
    infos = []
    for _ in range(tensor_count):
        name = string()
        dims = [take("Q") for _ in range(take("I"))]
        infos.append((name, dims, take("I"), take("Q")))
    alignment = meta.get("general.alignment", 32)
    start = (pos + alignment - 1) // alignment * alignment
    tensors = {}
    for name, dims, kind, offset in infos:
        count = int(np.prod(dims))
        dtype = {0: np.float32, 1: np.float16}[kind]
        flat = np.frombuffer(data, dtype=dtype, count=count, offset=start + offset).astype(np.float64)
        tensors[name] = flat.reshape(list(reversed(dims)))   # slowest dimension first
    return meta, tensors


def rms_norm(x, weight, eps):
    y = x / np.sqrt(np.mean(x * x, axis=-1, keepdims=True) + eps)
    return y if weight is None else y * weight


def gelu_tanh(x):
    return 0.5 * x * (1.0 + np.tanh(np.sqrt(2.0 / np.pi) * (x + 0.044715 * x ** 3)))


def rotate(x, positions, base):
    """Rotary embedding over the last axis, pairing each value with the one half the axis further on."""
    n = x.shape[-1]
    freqs = base ** (-np.arange(0, n, 2) / n)
    angle = positions[:, None] * freqs[None, :]          # tokens x n/2
    cos, sin = np.cos(angle)[:, None, :], np.sin(angle)[:, None, :]
    a, b = x[..., : n // 2], x[..., n // 2:]
    return np.concatenate([a * cos - b * sin, a * sin + b * cos], axis=-1)


def embed(meta, t, pixels, width, height):
    e = meta["clip.vision.embedding_length"]
    heads = meta["clip.vision.attention.head_count"]
    p = meta["clip.vision.patch_size"]
    k = meta.get("clip.vision.projector.scale_factor", 3)
    eps = meta.get("clip.vision.attention.layer_norm_epsilon", 1e-6)
    mean = np.array(meta["clip.vision.image_mean"][:3])
    std = np.array(meta["clip.vision.image_std"][:3])
    d = e // heads

    image = (pixels.reshape(height, width, 3) / 255.0 - mean) / std * 2.0 - 1.0
    gw, gh = width // p, height // p
    # Patches as (row, column) of the grid, each flattened channel-major like the convolution's kernel.
    patches = image.reshape(gh, p, gw, p, 3).transpose(0, 2, 4, 1, 3).reshape(gh * gw, 3 * p * p)
    kernel = t["v.patch_embd.weight"].reshape(e, 3 * p * p)
    x = patches @ kernel.T
    cols = np.tile(np.arange(gw), gh)
    rows = np.repeat(np.arange(gh), gw)
    table = t["v.position_embd.weight"]                 # 2 x slots x e
    x = x + table[0][cols] + table[1][rows]

    def clamp(name, v, side):
        low, high = t.get(name + "." + side + "_min"), t.get(name + "." + side + "_max")
        if low is not None:
            v = np.maximum(v, low[0])
        if high is not None:
            v = np.minimum(v, high[0])
        return v

    def linear(name, v):
        return clamp(name, clamp(name, v, "input") @ t[name + ".weight"].T, "output")

    n = x.shape[0]
    for layer in range(meta["clip.vision.block_count"]):
        b = "v.blk.%d." % layer
        h = rms_norm(x, t[b + "ln1.weight"], eps)
        q = linear(b + "attn_q", h).reshape(n, heads, d)
        kk = linear(b + "attn_k", h).reshape(n, heads, d)
        v = linear(b + "attn_v", h).reshape(n, heads, d)
        q = rms_norm(q, t[b + "attn_q_norm.weight"], eps)
        kk = rms_norm(kk, t[b + "attn_k_norm.weight"], eps)
        v = rms_norm(v, None, eps)
        half = d // 2
        q = np.concatenate([rotate(q[..., :half], cols, 100.0), rotate(q[..., half:], rows, 100.0)], axis=-1)
        kk = np.concatenate([rotate(kk[..., :half], cols, 100.0), rotate(kk[..., half:], rows, 100.0)], axis=-1)
        scores = np.einsum("qhd,khd->hqk", q, kk)
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        scores /= scores.sum(axis=-1, keepdims=True)
        attended = np.einsum("hqk,khd->qhd", scores, v).reshape(n, e)
        x = x + rms_norm(linear(b + "attn_out", attended), t[b + "attn_post_norm.weight"], eps)
        h = rms_norm(x, t[b + "ln2.weight"], eps)
        f = linear(b + "ffn_down", gelu_tanh(linear(b + "ffn_gate", h)) * linear(b + "ffn_up", h))
        x = x + rms_norm(f, t[b + "ffn_post_norm.weight"], eps)
        if b + "out_scale.weight" in t:
            x = x * t[b + "out_scale.weight"][0]

    pooled = x.reshape(gh // k, k, gw // k, k, e).mean(axis=(1, 3)).reshape(-1, e) * np.sqrt(e)
    if "v.std_bias" in t:
        pooled = (pooled - t["v.std_bias"]) * t["v.std_scale"]
    return linear("mm.input_projection", rms_norm(pooled, None, eps))


def cubic(x):
    a = -0.5
    x = np.abs(x)
    return np.where(x < 1, ((a + 2) * x - (a + 3)) * x * x + 1, np.where(x < 2, (((x - 5) * x + 8) * x - 4) * a, 0.0))


def resample_matrix(size_in, size_out):
    scale = size_in / size_out
    stretch = max(scale, 1.0)
    centres = (np.arange(size_out) + 0.5) * scale
    inputs = np.arange(size_in) + 0.5
    w = cubic((inputs[None, :] - centres[:, None]) / stretch)
    return w / w.sum(axis=1, keepdims=True)


def resize(pixels, width, height, new_width, new_height):
    image = pixels.reshape(height, width, 3).astype(np.float64)
    if new_width != width:
        image = np.clip(np.round(np.einsum("ox,yxc->yoc", resample_matrix(width, new_width), image)), 0, 255)
    if new_height != height:
        image = np.clip(np.round(np.einsum("oy,yxc->oxc", resample_matrix(height, new_height), image)), 0, 255)
    return image.astype(np.uint8)


def main(argv):
    if argv[1] == "embed":
        meta, tensors = read_gguf(argv[2])
        width, height = int(argv[4]), int(argv[5])
        pixels = np.fromfile(argv[3], dtype=np.uint8).astype(np.float64)
        embed(meta, tensors, pixels, width, height).astype("<f4").tofile(argv[6])
    elif argv[1] == "resize":
        pixels = np.fromfile(argv[2], dtype=np.uint8)
        resize(pixels, int(argv[3]), int(argv[4]), int(argv[5]), int(argv[6])).tofile(argv[7])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
