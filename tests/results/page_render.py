"""The report page in headless Chromium: the browser found, a screenshot, the DOM as the
browser holds it, and a PNG decoded with the standard library alone (zlib and struct), so
that the browser check needs nothing but Python and the Debian package chromium."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib

# The exit status that tells CTest the check was skipped: no browser to run it in.
SKIP = 77


def find_chromium():
    """The browser: ENDOW_CHROMIUM when set (a path or a name on PATH; one that names no
    program is an error, not a reason to skip), else chromium or chromium-browser on PATH,
    else None."""
    named = os.environ.get("ENDOW_CHROMIUM", "")
    if named:
        found = named if os.path.isfile(named) and os.access(named, os.X_OK) else shutil.which(named)
        if found is None:
            raise RuntimeError("ENDOW_CHROMIUM='%s' names no program" % named)
        return found
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def _run(chromium, args, timeout=120):
    """Chromium headless with a fresh profile, nothing fetched, nothing kept; its standard
    output (the DOM of --dump-dom)."""
    with tempfile.TemporaryDirectory(prefix="endow-chromium-") as profile:
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                   "--user-data-dir=" + profile]
        if os.geteuid() == 0:  # the sandbox cannot start as root
            command.append("--no-sandbox")
        result = subprocess.run(command + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout, check=False)
        if result.returncode != 0:
            raise RuntimeError("chromium failed (%d): %s" % (result.returncode,
                                                            result.stderr.decode(errors="replace")[-2000:]))
        return result.stdout


def file_url(path):
    return "file://" + os.path.abspath(path)


def screenshot(chromium, page, png, width=1000, height=1400):
    """A PNG of the top of the page in a window of width x height pixels."""
    if os.path.exists(png):
        os.remove(png)
    _run(chromium, ["--screenshot=" + os.path.abspath(png), "--window-size=%d,%d" % (width, height),
                    file_url(page)])
    if not os.path.exists(png):
        raise RuntimeError("chromium wrote no screenshot")


def dump_dom(chromium, page):
    """The DOM of the page after loading, serialized as HTML."""
    return _run(chromium, ["--dump-dom", file_url(page)]).decode("utf-8")


def print_to_pdf(chromium, page, pdf):
    _run(chromium, ["--print-to-pdf=" + os.path.abspath(pdf), "--no-pdf-header-footer",
                    file_url(page)])


def decode_png(data):
    """Width, height and rows of (r, g, b) pixels of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, colour = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:  # Sub
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:  # Up
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:  # Average
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:  # Paeth
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError("PNG filter %d" % kind)
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        previous = line
    return width, height, rows
