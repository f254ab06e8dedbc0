#!/usr/bin/env python3
"""PyTorch beside sd-bench, outside CI: Stable Diffusion 1.5's UNet and VAE decoder shapes with random
weights, timed on the CPU in FP32 and in BF16, then sd-bench on the same machine in the same run.

    python3 bench/images/reference/sd_reference.py --sd-bench build/bench/images/sd-bench [--threads 8]

One denoising step with guidance is the UNet on a batch of two latents (prompt and negative prompt);
the decoder turns one 64x64 latent into a 512x512 picture. Needs python3-torch (Debian).
"""
import argparse
import math
import os
import subprocess
import time

import torch
from torch import nn
import torch.nn.functional as F


def norm(channels):
    return nn.GroupNorm(32, channels, eps=1e-5)


class Resnet(nn.Module):
    def __init__(self, cin, cout, time_dim=None):
        super().__init__()
        self.norm1, self.conv1 = norm(cin), nn.Conv2d(cin, cout, 3, padding=1)
        self.time = nn.Linear(time_dim, cout) if time_dim else None
        self.norm2, self.conv2 = norm(cout), nn.Conv2d(cout, cout, 3, padding=1)
        self.skip = nn.Conv2d(cin, cout, 1) if cin != cout else nn.Identity()

    def forward(self, x, t=None):
        h = self.conv1(F.silu(self.norm1(x)))
        if self.time is not None:
            h = h + self.time(t)[:, :, None, None]
        return self.skip(x) + self.conv2(F.silu(self.norm2(h)))


class Attention(nn.Module):
    def __init__(self, dim, context_dim, heads):
        super().__init__()
        self.heads = heads
        self.q = nn.Linear(dim, dim, bias=False)
        self.k = nn.Linear(context_dim, dim, bias=False)
        self.v = nn.Linear(context_dim, dim, bias=False)
        self.out = nn.Linear(dim, dim)

    def forward(self, x, context):
        b, n, d = x.shape
        split = lambda t: t.reshape(b, -1, self.heads, d // self.heads).transpose(1, 2)
        q, k, v = split(self.q(x)), split(self.k(context)), split(self.v(context))
        weights = torch.softmax(q @ k.transpose(-1, -2) / math.sqrt(d // self.heads), dim=-1)
        return self.out((weights @ v).transpose(1, 2).reshape(b, n, d))


class Transformer(nn.Module):
    def __init__(self, dim, heads, context_dim=768):
        super().__init__()
        self.norm, self.proj_in, self.proj_out = norm(dim), nn.Conv2d(dim, dim, 1), nn.Conv2d(dim, dim, 1)
        self.norm1, self.attn1 = nn.LayerNorm(dim), Attention(dim, dim, heads)
        self.norm2, self.attn2 = nn.LayerNorm(dim), Attention(dim, context_dim, heads)
        self.norm3, self.geglu, self.ff = nn.LayerNorm(dim), nn.Linear(dim, dim * 8), nn.Linear(dim * 4, dim)

    def forward(self, x, context):
        b, c, h, w = x.shape
        s = self.proj_in(self.norm(x)).flatten(2).transpose(1, 2)
        a = self.norm1(s)
        s = s + self.attn1(a, a)
        s = s + self.attn2(self.norm2(s), context)
        value, gate = self.geglu(self.norm3(s)).chunk(2, dim=-1)
        s = s + self.ff(value * F.gelu(gate))
        return x + self.proj_out(s.transpose(1, 2).reshape(b, c, h, w))


class UNet(nn.Module):
    def __init__(self, channels=(320, 640, 1280, 1280), heads=8):
        super().__init__()
        time_dim = channels[0] * 4
        self.time = nn.Sequential(nn.Linear(channels[0], time_dim), nn.SiLU(), nn.Linear(time_dim, time_dim))
        self.conv_in = nn.Conv2d(4, channels[0], 3, padding=1)
        self.down, skips, cin = nn.ModuleList(), [channels[0]], channels[0]
        for i, c in enumerate(channels):
            for _ in range(2):
                self.down.append(nn.ModuleList([Resnet(cin, c, time_dim), Transformer(c, heads) if i < 3 else None]))
                cin = c
                skips.append(c)
            if i < 3:
                self.down.append(nn.Conv2d(c, c, 3, stride=2, padding=1))
                skips.append(c)
        self.mid = nn.ModuleList([Resnet(cin, cin, time_dim), Transformer(cin, heads), Resnet(cin, cin, time_dim)])
        self.up = nn.ModuleList()
        for i, c in enumerate(reversed(channels)):
            for _ in range(3):
                self.up.append(nn.ModuleList([Resnet(cin + skips.pop(), c, time_dim), Transformer(c, heads) if i > 0 else None]))
                cin = c
            if i < 3:
                self.up.append(nn.Conv2d(c, c, 3, padding=1))
        self.norm_out, self.conv_out = norm(channels[0]), nn.Conv2d(channels[0], 4, 3, padding=1)

    def forward(self, x, timestep, context):
        half = 160
        freqs = torch.exp(-math.log(10000.0) * torch.arange(half) / half) * timestep
        t = F.silu(self.time(torch.cat([freqs.cos(), freqs.sin()])[None].to(x.dtype).expand(x.shape[0], -1)))
        x = self.conv_in(x)
        skips = [x]
        for layer in self.down:
            if isinstance(layer, nn.Conv2d):
                x = layer(x)
            else:
                x = layer[0](x, t)
                if layer[1] is not None:
                    x = layer[1](x, context)
            skips.append(x)
        x = self.mid[2](self.mid[1](self.mid[0](x, t), context), t)
        for layer in self.up:
            if isinstance(layer, nn.Conv2d):
                x = layer(F.interpolate(x, scale_factor=2, mode="nearest"))
            else:
                x = layer[0](torch.cat([x, skips.pop()], dim=1), t)
                if layer[1] is not None:
                    x = layer[1](x, context)
        return self.conv_out(F.silu(self.norm_out(x)))


class Decoder(nn.Module):
    def __init__(self, channels=(128, 256, 512, 512)):
        super().__init__()
        top = channels[-1]
        self.post_quant, self.conv_in = nn.Conv2d(4, 4, 1), nn.Conv2d(4, top, 3, padding=1)
        self.mid1, self.mid2 = Resnet(top, top), Resnet(top, top)
        self.attn_norm, self.attn = norm(top), Attention(top, top, 1)
        self.up, cin = nn.ModuleList(), top
        for i, c in enumerate(reversed(channels)):
            for _ in range(3):
                self.up.append(Resnet(cin, c))
                cin = c
            if i < 3:
                self.up.append(nn.Conv2d(c, c, 3, padding=1))
        self.norm_out, self.conv_out = norm(channels[0]), nn.Conv2d(channels[0], 3, 3, padding=1)

    def forward(self, z):
        x = self.mid1(self.conv_in(self.post_quant(z)))
        b, c, h, w = x.shape
        tokens = self.attn_norm(x).flatten(2).transpose(1, 2)
        x = self.mid2(x + self.attn(tokens, tokens).transpose(1, 2).reshape(b, c, h, w))
        for layer in self.up:
            x = layer(F.interpolate(x, scale_factor=2, mode="nearest")) if isinstance(layer, nn.Conv2d) else layer(x)
        return self.conv_out(F.silu(self.norm_out(x)))


def timed(run, repeats):
    run()  # the first call picks and prepares its kernels
    started = time.perf_counter()
    for _ in range(repeats):
        run()
    return (time.perf_counter() - started) / repeats


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--repeats", type=int, default=2)
    parser.add_argument("--sd-bench", help="path of sd-bench, run afterwards with the same threads and size")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    latent = args.size // 8
    print(f"PyTorch {torch.__version__}, {args.threads} threads, {args.size}x{args.size}; "
          f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
    with torch.inference_mode():
        unet, decoder = UNet().eval(), Decoder().eval()
        x, context, z = torch.randn(2, 4, latent, latent), torch.randn(2, 77, 768), torch.randn(1, 4, latent, latent)
        for name, dtype in (("FP32", torch.float32), ("BF16", torch.bfloat16)):
            u, d = unet.to(dtype), decoder.to(dtype)
            step = timed(lambda: u(x.to(dtype), 801.0, context.to(dtype)), args.repeats)
            decode = timed(lambda: d(z.to(dtype)), 1)
            print(f"{name}: denoising step with guidance {step:.2f} s, decoder {decode:.2f} s")
    if args.sd_bench:
        print(f"sd-bench, load average {' '.join(open('/proc/loadavg').read().split()[:3])}:", flush=True)
        subprocess.run([args.sd_bench, "--threads", str(args.threads), "--size", str(args.size), "--steps", "2",
                        "--compare"], check=True)


if __name__ == "__main__":
    main()
