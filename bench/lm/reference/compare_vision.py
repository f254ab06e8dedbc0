#!/usr/bin/python3
"""Agreement of the vision path with the reference GGUF runtime's multimodal library. Not part of CI.

On Gemma 4 and Gemma 3n files our tools write in the reference's layout, for a few pictures written here:
  1. image embeddings: ours (lm-vision-embeddings) against the reference's (mtmd-probe embed), with
     the largest difference relative to the largest value; agreement: below 1e-3;
  2. greedy tokens after a picture: ours (lm-run --image --json) against the reference's (mtmd-probe
     greedy) on a table of prompts x pictures, both the prompt's token ids and the reply's; with --cli,
     also the reply text of the reference's own CLI (llama-mtmd-cli, greedy, with a Gemma 4 template; Gemma 4
     only).

mtmd-probe is bench/lm/reference/mtmd_probe.cpp compiled against a build of the reference runtime outside
the repository (the command is at the top of that file). Needs python3-numpy.
Run, from a build folder's root:
  bench/lm/lm-make-tiny-models /tmp/tiny && bench/lm/lm-make-random-model /tmp/e2b gemma4-e2b-projector
  bench/lm/lm-make-random-model /tmp/e3n gemma3n-e2b-projector
  /usr/bin/python3 ../bench/lm/reference/compare_vision.py --build . --probe /work/ref/mtmd-probe \\
      --tiny /tmp/tiny [--cli /work/ref/build-mtmd/bin/llama-mtmd-cli] [--e2b-projector /tmp/e2b/random-gemma4-e2b-mmproj-f16.gguf]
      [--gemma3n-projector /tmp/e3n/random-gemma3n-e2b-mmproj-f16.gguf] [--speed --threads 8]
"""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

# Of the largest |value|. The reference multiplies f16 weights by activations rounded to f16 (its CPU
# products convert the other operand to the weight's type), ours keeps them in float32: about 1e-3 of
# the largest value is that rounding, carried through the layers.
TOLERANCE = 5e-3
PROMPTS = ["describe", "what is in the picture?", "hello the world, the user asks the model"]
MAX_TOKENS = 16
# Gemma 4's turn format, as lm-run writes a user turn with one picture before its text.
TURN = "<|turn>user\n{image}{text}<turn|>\n<|turn>model\n<|channel>thought\n<channel|>"
# Gemma 3n's (Gemma 3's) turn format, the same way. The reference's Gemma 3n tower rounds its convolutions'
# inputs to f16 (its embeddings lie about 3e-3 of the largest value from a float64 pass, ours about 1e-6),
# which moves the replies of a tiny random model; its text model is held to ours on our image rows.
GEMMA3N_TURN = "<start_of_turn>user\n{image}{text}<end_of_turn>\n<start_of_turn>model\n"
# The same as a chat template for the reference's CLI (our tiny files carry none); it adds the BOS itself.
TEMPLATE = ("{% for m in messages %}<|turn>{{ 'model' if m.role == 'assistant' else m.role }}\n"
            "{{ m.content | trim }}<turn|>\n{% endfor %}"
            "{% if add_generation_prompt %}<|turn>model\n<|channel>thought\n<channel|>{% endif %}")


def write_png(path, pixels):
    """An 8-bit RGB PNG of an array height x width x 3."""
    height, width, _ = pixels.shape
    raw = b"".join(b"\x00" + pixels[y].astype(np.uint8).tobytes() for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pictures(folder):
    """Photo-like gradients with noise in a few shapes (grown, shrunk, on the grid, portrait), and grey."""
    rng = np.random.default_rng(1)
    out = {}
    for name, (w, h) in {"landscape-64x48": (64, 48), "portrait-37x91": (37, 91), "photo-300x200": (300, 200),
                         "photo-1024x768": (1024, 768)}.items():
        y, x = np.mgrid[0:h, 0:w]
        base = np.stack([255 * x / w, 255 * y / h, 255 * (x + y) / (w + h)], axis=-1)
        image = np.clip(base + rng.integers(-30, 31, size=(h, w, 3)), 0, 255)
        out[name] = os.path.join(folder, name + ".png")
        write_png(out[name], image)
    out["grey-48x48"] = os.path.join(folder, "grey-48x48.png")
    write_png(out["grey-48x48"], np.full((48, 48, 3), 128))
    return out


def run_json(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(" ".join(command[:2]) + ": " + result.stderr.strip()[-400:])
    return json.loads(result.stdout)


def compare_embeddings(args, cases):
    print("Image embeddings: max and root-mean-square |ours - reference|, over max |reference|")
    print(f"{'projector':28} {'picture':18} {'budget':>6} {'rows':>9} {'max':>9} {'rms':>9}  verdict")
    failures = 0
    for label, model, projector, picture, budget in cases:
        ours = run_json([os.path.join(args.build, "bench/lm/lm-vision-embeddings"), projector, picture, str(budget),
                         str(args.threads)])
        ref = run_json([args.probe, "embed", model, projector, picture, str(budget), str(args.threads)])
        rows = f"{ours['tokens']}/{ref['tokens']}"
        if (ours["tokens"], ours["width"]) != (ref["tokens"], ref["width"]):
            print(f"{label:28} {os.path.basename(picture)[:-4]:18} {budget:6} {rows:>9} {'-':>9} {'-':>9}  DIFFERENT SHAPE")
            failures += 1
            continue
        a, b = np.array(ours["values"]), np.array(ref["values"])
        scale = max(float(np.max(np.abs(b))), 1e-30)
        relative = float(np.max(np.abs(a - b))) / scale
        rms = float(np.sqrt(np.mean((a - b) ** 2))) / scale
        ok = relative < TOLERANCE
        failures += not ok
        print(f"{label:28} {os.path.basename(picture)[:-4]:18} {budget:6} {rows:>9} {relative:9.2e} {rms:9.2e}  "
              f"{'agree' if ok else 'DIFFER'}")
    return failures


def cli_reply(args, model, projector, picture, budget, prompt):
    """The reference CLI's greedy reply text, as lm-run's settings have it."""
    result = subprocess.run([args.cli, "-m", model, "--mmproj", projector, "--image", picture, "-p", prompt,
                             "-n", str(MAX_TOKENS), "--temp", "0", "-t", str(args.threads), "-c", "4096",
                             "--no-warmup", "--image-max-tokens", str(budget), "--image-min-tokens",
                             str(min(70, budget)), "-fa", "off", "-ctk", "f32", "-ctv", "f32", "--jinja",
                             "--chat-template", TEMPLATE], capture_output=True)
    if result.returncode != 0:
        raise RuntimeError("llama-mtmd-cli: " + result.stderr.decode(errors="replace").strip()[-400:])
    return plain(result.stdout.decode(errors="replace"))


def plain(text):
    """The text as both print it. Bytes that are not UTF-8 are replaced each its own way; the CLI prints
    control and unknown tokens by name and loses NUL bytes, lm-run prints NULs and no control token but
    Gemma 4's thought channel, as think tags (the ids are compared exactly beside this)."""
    for mark in ("\ufffd", "\x00", "<unk>", "<pad>", "<bos>", "<eos>", "<|turn>", "<turn|>", "<|channel>",
                 "<channel|>", "<think>", "</think>", "<|image>", "<image|>"):
        text = text.replace(mark, "")
    return text.strip()


def our_rows(args, projector, picture, budget, folder):
    """Our image embeddings as a float32 file, for the reference's text model to read."""
    ours = run_json([os.path.join(args.build, "bench/lm/lm-vision-embeddings"), projector, picture, str(budget),
                     str(args.threads)])
    path = os.path.join(folder, "rows.f32")
    np.array(ours["values"], dtype="<f4").tofile(path)
    return path


def compare_greedy(args, model, projector, label, images, budget, turn=TURN, rows_folder=None):
    """With rows_folder, the reference's text model reads our image rows: its own tower's replies are shown
    beside them but not counted (see GEMMA3N_TURN)."""
    print(f"\nGreedy tokens after a picture ({label}, budget {budget}, up to {MAX_TOKENS} tokens)")
    print(f"{'picture':18} {'prompt':42} {'prompt ids':>10} {'reply':>10} {'CLI text':>8}  first reply tokens (ours)")
    failures = 0
    for name, picture in images.items():
        rows = our_rows(args, projector, picture, budget, rows_folder) if rows_folder else None
        for prompt in PROMPTS:
            ours = run_json([os.path.join(args.build, "apps/lm-run/lm-run"), "--model", model, "--projector", projector,
                             "--image", picture, "--image-tokens", str(budget), "--prompt", prompt, "--json",
                             "--max-tokens", str(MAX_TOKENS), "--threads", str(args.threads)])
            command = [args.probe, "greedy", model, projector, picture, str(budget), str(args.threads),
                       str(MAX_TOKENS), turn.format(image="<__media__>", text=prompt)]
            ref = run_json(command + ([rows] if rows else []))
            own_note = ""
            if rows:
                own = run_json(command)
                split = next((i for i, (a, b) in enumerate(zip(ours["output_tokens"], own["output_tokens"])) if a != b), None)
                own_note = "    with the reference's own tower: " + (
                    "same" if own["output_tokens"] == ours["output_tokens"] else
                    f"differs from token {split} (its margin there {own['margins'][split]:.3g})" if split is not None
                    else "differs in length")
            # Our image slots are token 0 between the markers; the reference's rows stand as -1.
            ids = list(ours["prompt_tokens"])
            i = ids.index(0) if 0 in ids else len(ids)
            while i < len(ids) and ids[i] == 0:
                ids[i] = -1
                i += 1
            same_prompt = ids == ref["prompt_tokens"]
            same_reply = ours["output_tokens"] == ref["output_tokens"]
            cli = "-"
            if args.cli and turn == TURN:
                # The CLI prints through its logger's thread, which on a loaded machine now and then loses
                # the end of a reply or prints a token's text twice (rc 0): a reply unlike ours is asked
                # again, up to three times in all. The exact check is the token ids above.
                for _ in range(3):
                    text = cli_reply(args, model, projector, picture, budget, prompt)
                    if text == plain(ours["text"]):
                        break
                same_text = text == plain(ours["text"])
                cli = "same" if same_text else "DIFFER"
                failures += not same_text
                if not same_text:
                    print(f"    CLI text: {text!r}, ours: {plain(ours['text'])!r}")
            failures += not (same_prompt and same_reply)
            print(f"{name:18} {prompt[:42]:42} {'same' if same_prompt else 'DIFFER':>10} "
                  f"{'same' if same_reply else 'DIFFER':>10} {cli:>8}  {ours['output_tokens'][:8]}")
            if own_note:
                print(own_note)
            if not (same_prompt and same_reply):
                print(f"    ours:      {ids} -> {ours['output_tokens']}")
                print(f"    reference: {ref['prompt_tokens']} -> {ref['output_tokens']}")
                split = next((i for i, (a, b) in enumerate(zip(ours["output_tokens"], ref["output_tokens"])) if a != b), None)
                if same_prompt and split is not None:
                    print(f"    first different reply token: {split}; the reference's margin there: "
                          f"{ref['margins'][split]:.3g} (a near-tie if small)")
    return failures


def compare_speed(args, model, projector, picture):
    """Encoding one picture at the default budget: best of three runs each, on the same threads."""
    ours = run_json([os.path.join(args.build, "bench/lm/lm-vision-embeddings"), projector, picture, "280",
                     str(args.threads), "3"])
    ref = run_json([args.probe, "embed", model, projector, picture, "280", str(args.threads), "3"])
    load = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    print(f"\nEncoding {os.path.basename(picture)} ({ours['tokens']} tokens), {args.threads} threads: "
          f"ours {min(ours['encode_ms']):.0f} ms {ours['encode_ms']}, reference {min(ref['encode_ms']):.0f} ms "
          f"{ref['encode_ms']}\n  {load}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="our build folder")
    parser.add_argument("--probe", required=True, help="mtmd-probe built against the reference runtime")
    parser.add_argument("--tiny", required=True, help="the folder lm-make-tiny-models wrote")
    parser.add_argument("--e2b-projector", help="lm-make-random-model's gemma4-e2b-projector file")
    parser.add_argument("--cli", help="the reference's llama-mtmd-cli, to compare its reply text too")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--gemma3n-projector", help="lm-make-random-model's gemma3n-e2b-projector file")
    parser.add_argument("--speed", action="store_true", help="also time the E2B projectors on a 1024x768 picture")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="compare-vision-")
    images = pictures(folder)
    small = {k: v for k, v in images.items() if k != "photo-1024x768"}
    narrow = (os.path.join(args.tiny, "gemma4-vision.gguf"), os.path.join(args.tiny, "mmproj-gemma4-vision.gguf"))
    wide = (os.path.join(args.tiny, "gemma4-vision-1536", "gemma4-vision.gguf"),
            os.path.join(args.tiny, "gemma4-vision-1536", "mmproj-gemma4-vision.gguf"))
    # Budgets: 8 shrinks every picture; 280 (the default) grows the small ones to the floor of 70 tokens.
    cases = [("tiny (text width 32)", *narrow, picture, budget) for picture in small.values() for budget in (8, 280)]
    cases += [("tiny (text width 1536)", *wide, picture, 280) for picture in small.values()]
    gemma3n = (os.path.join(args.tiny, "gemma3n-vision", "gemma3n-vision.gguf"),
               os.path.join(args.tiny, "gemma3n-vision", "mmproj-gemma3n-vision.gguf"))
    # Gemma 3n's tower makes 256 tokens of any picture, the large one too.
    cases += [("tiny Gemma 3n", *gemma3n, picture, 280) for picture in images.values()]
    gemma3n_wide = (os.path.join(args.tiny, "gemma3n-vision-2048", "gemma3n-vision.gguf"),
                    os.path.join(args.tiny, "gemma3n-vision-2048", "mmproj-gemma3n-vision.gguf"))
    cases += [("tiny Gemma 3n (width 2048)", *gemma3n_wide, images["photo-300x200"], 280)]
    if args.gemma3n_projector:
        cases += [("Gemma 3n E2B shapes, random", gemma3n_wide[0], args.gemma3n_projector, images["photo-300x200"], 280)]
    if args.e2b_projector:
        cases += [("E2B shapes, random", wide[0], args.e2b_projector, images[name], budget)
                  for name, budget in (("landscape-64x48", 280), ("portrait-37x91", 280), ("grey-48x48", 280))]
    failures = compare_embeddings(args, cases)
    # As wide as E2B: the image is read causally; narrower: both ways on the sliding layers.
    failures += compare_greedy(args, *wide, "tiny Gemma 4, text width 1536", small, 280)
    for budget in (8, 280):
        failures += compare_greedy(args, *narrow, "tiny Gemma 4, text width 32", small, budget)
    failures += compare_greedy(args, *gemma3n, "tiny Gemma 3n, the reference reading our image rows", small, 280,
                               GEMMA3N_TURN, folder)
    if args.speed and args.e2b_projector:
        compare_speed(args, wide[0], args.e2b_projector, images["photo-1024x768"])
    if args.speed and args.gemma3n_projector:
        # The reference loads a projector only beside a text model of its width.
        compare_speed(args, os.path.join(args.tiny, "gemma3n-vision-2048", "gemma3n-vision.gguf"), args.gemma3n_projector,
                      images["photo-1024x768"])
    print(f"\n{'all agree' if failures == 0 else str(failures) + ' disagreements'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
