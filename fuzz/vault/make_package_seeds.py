#!/usr/bin/env python3
"""Writes small message-service packages used as the package fuzzer's starting corpus:
the layouts, date forms and names of current packages."""
import json
import sys
import zipfile
from pathlib import Path


def package(path, messages_folder, flag_utf8=True):
    entries = {
        "Account/user.json": json.dumps({"username": "me"}),
        "Servers/index.json": json.dumps({"999": "Wandergruppe"}),
        f"{messages_folder}/index.json": json.dumps(
            {"111": "Direct Message with mira#0", "222": "général in Wandergruppe", "333": None}),
        f"{messages_folder}/c111/channel.json": json.dumps({"id": "111", "type": "DM"}),
        f"{messages_folder}/c111/messages.json": json.dumps([
            {"ID": 2, "Timestamp": "2022-09-09 00:14:25", "Contents": "see you soon"},
            {"ID": 1, "Timestamp": "2022-09-08 21:00:00", "Contents": "are you free <@123>?"}]),
        f"{messages_folder}/c222/channel.json": json.dumps(
            {"id": "222", "type": 0, "name": "général", "guild": {"id": "999", "name": "Wandergruppe"}}),
        f"{messages_folder}/c222/messages.json": json.dumps([
            {"ID": 4, "Timestamp": "2020-11-30 23:30:03.690000+00:00", "Contents": "Trail at 8"}]),
        f"{messages_folder}/c333/channel.json": json.dumps({"id": "333", "type": "GROUP_DM", "name": "Climbing crew"}),
        f"{messages_folder}/333/messages.csv": "ID,Timestamp,Contents,Attachments\n5,2023-01-02 10:00:00,\"a, b\",\n",
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries.items():
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    if not flag_utf8:  # clear the UTF-8 name flag, as older tools wrote
        raw = bytearray(Path(path).read_bytes())
        for signature, offset in ((b"PK\x03\x04", 7), (b"PK\x01\x02", 9)):
            at = raw.find(signature)
            while at != -1:
                raw[at + offset] &= ~0x08
                at = raw.find(signature, at + 4)
        Path(path).write_bytes(bytes(raw))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent.parent / "seeds" / "fuzz_message_package")
    out.mkdir(parents=True, exist_ok=True)
    package(out / "messages.zip", "messages")
    package(out / "capitalised.zip", "Messages")
    package(out / "translated_flagged.zip", "Wiadomości")
    package(out / "translated_unflagged.zip", "メッセージ", flag_utf8=False)


if __name__ == "__main__":
    main()
