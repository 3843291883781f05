#!/usr/bin/env python3
"""mbox_read_back.py KIRO SAMPLE_LOG: Python's own mail parser reads back
what `kiro --export mbox` wrote, for the sample log and for a log made here
whose texts a mail reader could take for something else (From_ lines,
quotes, very long lines, a CR, an empty subject). Every message must be
there, in log order, with its subject, sender, date and body as
`kiro --export jsonl` gives them and as `kiro --cat N --utf8` writes the
body, and the parser must find no defect in any of them."""

import email
import email.policy
import email.utils
import json
import mailbox
import os
import re
import subprocess
import sys
import tempfile


def run(kiro, *args):
    return subprocess.run([kiro, *args], check=True, capture_output=True).stdout


def hostile_log():
    """A board message whose body holds From_ lines at every quoting depth,
    a mail with an ASCII subject that looks like an encoded word, and a
    notice with a line far longer than a mail line may be and a CR."""
    long_line = "長い行" * 400
    text = (
        "コマンド=B PC98\r\n"
        "#7/9　ＰＣ９８ 91/02/28 23:59\r\n"
        "★タイトル：ABC12345   91/02/28 23:59  From\r\n"
        "From the desk of\r\n"
        "\r\n"
        "From here on\r\n"
        ">From there\r\n"
        ">>From far away\r\n"
        "Fromage is not a From_ line\r\n"
        " From with a blank before\r\n"
        "番号またはコマンド(N:次 C:コメント Q:終了)=N\r\n"
        "コマンド=MAIL\r\n"
        "#00000001         (1/1)\r\n"
        "発信日時　　　　：00/01/01 00:00\r\n"
        "発信者：XYZ00001  　　\"quoted\" \\ name\r\n"
        "受信者：ABC12345  　　ゆうき\r\n"
        "同報　：なし\r\n"
        "件名　：=?UTF-8?B?not-a-word?=\r\n"
        "\r\n"
        "From a mail body\r\n"
        "コマンド(R:返信 D:削除 N:次 Q:終了)=Q\r\n"
        "ＩＤ：ABC12345\r\n"
        "＊プロファイルを修正しますか（Y/N）=N\r\n"
        "\r\n"
        "★★　お知らせ　★★\r\n"
        + long_line
        + "\r\n"
        "carriage\rreturn\r\n"
        "お知らせを表示しますか（Y/N）=N\r\n"
    )
    return text.encode("cp932")


def unquote_mboxrd(body):
    return re.sub(r"(?m)^>(>*From )", r"\1", body)


def check(kiro, log, failures):
    records = [json.loads(line) for line in run(kiro, "--export", "jsonl", log).decode().splitlines()]
    titles = run(kiro, "--list", log).count(b"\r\n")
    if len(records) != titles:
        failures.append(f"{log}: {len(records)} JSON records for {titles} titles")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "out.mbox")
        run(kiro, "--export", "mbox", log, path)
        box = mailbox.mbox(path, factory=lambda f: email.message_from_binary_file(f, policy=email.policy.default),
                           create=False)
        mails = list(box)
    if len(mails) != len(records):
        failures.append(f"{log}: {len(mails)} mails for {len(records)} messages")
    for record, mail in zip(records, mails):
        where = f"{log}, message {record['index']}"
        if mail.defects or any(h.defects for h in mail.values() if hasattr(h, "defects")):
            failures.append(f"{where}: defects {mail.defects}")
        if str(mail["Subject"]) != (record["subject"] or ""):
            failures.append(f"{where}: subject {mail['Subject']!r}, wanted {record['subject']!r}")
        if record["id"]:
            name, address = email.utils.parseaddr(str(mail["From"]))
            if address != f"{record['id']}@pc-van.invalid" or name != (record["handle"] or ""):
                failures.append(f"{where}: From {mail['From']!r}")
        if record["date"] and "T" in record["date"]:
            sent = email.utils.parsedate_to_datetime(str(mail["Date"]))
            if sent.isoformat() != record["date"]:
                failures.append(f"{where}: Date {mail['Date']!r}, wanted {record['date']}")
        if mail["X-Kiro-Kind"] != record["kind"]:
            failures.append(f"{where}: kind {mail['X-Kiro-Kind']!r}")
        if (record["board"] or None) != (str(mail["X-Kiro-Board"]) if mail["X-Kiro-Board"] else None):
            failures.append(f"{where}: board {mail['X-Kiro-Board']!r}")
        body = unquote_mboxrd(mail.get_payload(decode=True).decode("utf-8"))
        if body != record["body"]:
            failures.append(f"{where}: body differs from the JSON body\n{body!r}\n{record['body']!r}")
        cat = run(kiro, "--cat", str(record["index"]), "--utf8", log).decode("utf-8")
        if cat != record["body"]:
            failures.append(f"{where}: JSON body differs from --cat")


def main():
    kiro, sample = sys.argv[1], sys.argv[2]
    failures = []
    check(kiro, sample, failures)
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "hostile.log")
        with open(log, "wb") as f:
            f.write(hostile_log())
        check(kiro, log, failures)
        raw = run(kiro, "--export", "mbox", log).decode("utf-8")
        for line in (">From here on", ">>From there", ">>>From far away", "Fromage is not", " From with"):
            if f"\n{line}" not in raw:
                failures.append(f"hostile mbox: no line {line!r}")
        if "Content-Transfer-Encoding: quoted-printable" not in raw:
            failures.append("hostile mbox: the notice with a long line is not quoted-printable")
        if any(len(l.encode()) > 998 for l in raw.split("\n")):
            failures.append("hostile mbox: a line longer than 998 bytes")
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
