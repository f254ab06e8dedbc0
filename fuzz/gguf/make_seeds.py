#!/usr/bin/env python3
"""Writes tiny GGUF model files used as the reader fuzzer's starting corpus."""
import struct
import sys
from pathlib import Path


def string(text):
    data = text.encode()
    return struct.pack("<Q", len(data)) + data


def kv(key, kind, payload):
    return string(key) + struct.pack("<I", kind) + payload


def u32(key, value):
    return kv(key, 4, struct.pack("<I", value))


def f32(key, value):
    return kv(key, 6, struct.pack("<f", value))


def text(key, value):
    return kv(key, 8, string(value))


def model(arch, extra_tensors=(), extra_kv=()):
    e, ff, vocab = 4, 4, 6
    tensors = [("token_embd.weight", [e, vocab]), ("output_norm.weight", [e]),
               ("blk.0.attn_norm.weight", [e]), ("blk.0.attn_q.weight", [e, e]),
               ("blk.0.attn_k.weight", [e, e]), ("blk.0.attn_v.weight", [e, e]),
               ("blk.0.attn_output.weight", [e, e]), ("blk.0.ffn_norm.weight", [e]),
               ("blk.0.ffn_gate.weight", [e, ff]), ("blk.0.ffn_up.weight", [e, ff]),
               ("blk.0.ffn_down.weight", [ff, e])] + list(extra_tensors)
    metadata = [text("general.architecture", arch), u32(arch + ".embedding_length", e),
                u32(arch + ".block_count", 1), u32(arch + ".feed_forward_length", ff),
                u32(arch + ".attention.head_count", 2), u32(arch + ".attention.head_count_kv", 1),
                f32(arch + ".rope.freq_base", 10000.0)] + list(extra_kv)
    out = b"GGUF" + struct.pack("<IQQ", 3, len(tensors), len(metadata)) + b"".join(metadata)
    offset, blobs = 0, []
    for index, (name, dims) in enumerate(tensors):
        count = 1
        for d in dims:
            count *= d
        out += string(name) + struct.pack("<I", len(dims)) + b"".join(struct.pack("<Q", d) for d in dims)
        out += struct.pack("<IQ", 0, offset)
        blob = b"".join(struct.pack("<f", ((index * 7 + i) % 11 - 5) / 10.0) for i in range(count))
        blob += b"\0" * (-len(blob) % 32)
        blobs.append(blob)
        offset += len(blob)
    out += b"\0" * (-len(out) % 32)
    return out + b"".join(blobs)


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "llama.gguf").write_bytes(model("llama"))
    (folder / "qwen2_biases.gguf").write_bytes(
        model("qwen2", [("blk.0.attn_q.bias", [4]), ("blk.0.attn_k.bias", [4]), ("blk.0.attn_v.bias", [4])]))
    (folder / "gemma2.gguf").write_bytes(model(
        "gemma2", [("blk.0.post_attention_norm.weight", [4]), ("blk.0.post_ffw_norm.weight", [4])],
        [u32("gemma2.attention.sliding_window", 2), f32("gemma2.attn_logit_softcapping", 50.0)]))
    (folder / "metadata_only.gguf").write_bytes(
        b"GGUF" + struct.pack("<IQQ", 2, 0, 2) + text("general.name", "x")
        + kv("tokenizer.ggml.tokens", 9, struct.pack("<IQ", 8, 2) + string("a") + string("b")))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "seeds" / "fuzz_gguf_reader")
