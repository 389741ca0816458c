#!/usr/bin/env python3
"""Reads a mail file with Python's email package and prints what a mail program would show, as
JSON: the recipients, the decoded subject, the HTML body, and each attachment's name, content
type and bytes (hex). Used by the support mail's tests as a second, independent reader."""

import email
import email.policy
import json
import sys


def main(path):
    with open(path, "rb") as file:
        message = email.message_from_binary_file(file, policy=email.policy.default)
    html = message.get_body(preferencelist=("html",))
    attachments = [
        {
            "filename": part.get_filename(),
            "content_type": part.get_content_type(),
            "data_hex": part.get_payload(decode=True).hex(),
        }
        for part in message.iter_attachments()
    ]
    print(json.dumps({
        "to": [address.addr_spec for address in message["to"].addresses],
        "from": [address.addr_spec for address in message["from"].addresses],
        "subject": str(message["subject"]),
        "defects": len(message.defects),
        "html": html.get_content() if html is not None else None,
        "attachments": attachments,
    }))


if __name__ == "__main__":
    main(sys.argv[1])
