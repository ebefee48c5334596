"""The bytes a report holds, built independently of the program."""

CRLF = b"\r\n"


def header(number):
    return b"----- Viesti: #" + number + b" ------" + CRLF


def closing():
    return b"-" * 28 + CRLF + CRLF * 3


def entry(number, *lines):
    return header(number) + b"".join(line + CRLF for line in lines) + closing()


def notice(number):
    return b"Viesti\x84 " + number + b" ei l\x94ydy !" + CRLF


def settings(message_root=b"C:\\MSG\\", output_dir=b"C:\\OUT\\", comments=True):
    """An init.srv whose counted lines 6 and 9 are the two directories."""
    lines = [b"# host configuration", b"SYSOP", b"BBS", b"1", b"2", b"3",
             message_root, b"# the output follows", b"7", b"8", output_dir, b"more", b"settings"]
    if not comments:
        lines = [line for line in lines if not line.startswith(b"#")]
    return b"".join(line + CRLF for line in lines)


def request(first_line=b"MATTI VIRTANEN <@ABC", numbers=b"12 7"):
    return first_line + CRLF + numbers + CRLF
