#!/usr/bin/env python3
"""Reads what the Windows installer test checks in Windows files, without Windows.

  win_files.py version FILE.exe   the version block: "fixed-file 1.0.0.1", "fixed-product ...",
                                  then one "Key=Value" line per string of the StringFileInfo
  win_files.py icons FILE.exe     one "WxH bpp" line per image of the first icon group
  win_files.py icons FILE.ico     the same for an icon file
  win_files.py lnk FILE.lnk       "target=", "arguments=", "working-dir=", "icon=", "icon-index=",
                                  "show=" lines of a shortcut

Anything it cannot read is an error with the reason, never an empty answer.
"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class Unreadable(Exception):
    pass


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def resources(data):
    """Every resource of a PE file as {(type, name): bytes} for the first language of each."""
    if data[:2] != b"MZ":
        raise Unreadable("no MZ header")
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise Unreadable("no PE header")
    sections, optional_size = u16(data, pe + 6), u16(data, pe + 20)
    optional = pe + 24
    magic = u16(data, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise Unreadable(f"unknown optional header magic {magic:#x}")
    root_rva = u32(data, directories + 2 * 8)
    if root_rva == 0:
        raise Unreadable("no resource directory")
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            s = table + 40 * i
            size, start, raw = u32(data, s + 8), u32(data, s + 12), u32(data, s + 20)
            if start <= rva < start + max(size, u32(data, s + 16)):
                return raw + rva - start
        raise Unreadable(f"RVA {rva:#x} is in no section")

    root = offset(root_rva)

    def entries(directory):
        count = u16(data, directory + 12) + u16(data, directory + 14)
        for i in range(count):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, to_names in entries(root):
        for name, to_langs in entries(root + (to_names & 0x7FFFFFFF)):
            _, to_data = next(entries(root + (to_langs & 0x7FFFFFFF)))
            rva, size = struct.unpack_from("<II", data, root + to_data)
            start = offset(rva)
            found[(kind, name)] = data[start:start + size]
    return found


def version_lines(block):
    """The lines of a VS_VERSIONINFO block."""
    lines = []

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end_key = at + 6
        while block[end_key:end_key + 2] != b"\0\0":
            end_key += 2
        key = block[at + 6:end_key].decode("utf-16-le")
        value = (end_key + 2 + 3) & ~3
        return key, length, value_length, kind, value

    def walk(at, end, path):
        while at < end:
            key, length, value_length, kind, value = node(at)
            if length == 0:
                break
            if path == ["StringFileInfo", "table"]:
                text = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
                lines.append(f"{key}={text}")
                children = value + 2 * value_length
            else:
                children = value + (value_length if kind == 0 else 2 * value_length)
            children = (children + 3) & ~3
            inner = path + ["table"] if path == ["StringFileInfo"] else path + [key]
            walk(children, at + length, inner)
            at = (at + length + 3) & ~3

    key, length, value_length, _, value = node(0)
    if key != "VS_VERSION_INFO" or value_length < 52 or u32(block, value) != 0xFEEF04BD:
        raise Unreadable("not a VS_VERSION_INFO block with fixed file information")
    ms, ls, pms, pls = struct.unpack_from("<IIII", block, value + 8)
    lines.insert(0, f"fixed-file {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
    lines.insert(1, f"fixed-product {pms >> 16}.{pms & 0xFFFF}.{pls >> 16}.{pls & 0xFFFF}")
    walk((value + value_length + 3) & ~3, length, [])
    return lines


def icon_lines(data, header_size, entry_size):
    """The images of an icon file or group icon: ICONDIR then its entries."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise Unreadable("not an icon directory")
    lines = []
    for i in range(count):
        width, height, _, _, _, bpp = struct.unpack_from("<BBBBHH", data, header_size + entry_size * i)
        lines.append(f"{width or 256}x{height or 256} {bpp}")
    return sorted(lines)


def link_lines(data):
    """The target, arguments, working folder, icon and show state of a shell link."""
    if u32(data, 0) != 0x4C:
        raise Unreadable("not a shell link")
    flags, icon_index, show = u32(data, 0x14), struct.unpack_from("<i", data, 0x38)[0], u32(data, 0x3C)
    at = 0x4C
    if flags & 0x1:  # an item id list
        at += 2 + u16(data, at)
    target = ""
    if flags & 0x2:  # link info: the local path, in ANSI
        info_size, header_size = u32(data, at), u32(data, at + 4)
        local = u32(data, at + 16)
        suffix = u32(data, at + 24)
        if header_size >= 0x24 and u32(data, at + 28):
            local, suffix, width, codec = u32(data, at + 28), u32(data, at + 32), 2, "utf-16-le"
        else:
            width, codec = 1, "mbcs" if sys.platform == "win32" else "latin-1"

        def text(start):
            end = start
            while data[end:end + width] != b"\0" * width:
                end += width
            return data[start:end].decode(codec)

        if u32(data, at + 8) & 0x1:
            target = text(at + local) + text(at + suffix)
        at += info_size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "working-dir"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = u16(data, at)
            size = count * (2 if unicode else 1)
            raw = data[at + 2:at + 2 + size]
            # Wine counts the terminating NUL too.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += 2 + size
    return [f"target={target}", f"arguments={strings.get('arguments', '')}",
            f"working-dir={strings.get('working-dir', '')}", f"icon={strings.get('icon', '')}",
            f"icon-index={icon_index}", f"show={show}"]


def main(argv):
    if len(argv) != 3 or argv[1] not in ("version", "icons", "lnk"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[2], "rb") as file:
        data = file.read()
    try:
        if argv[1] == "version":
            found = [v for (kind, _), v in resources(data).items() if kind == RT_VERSION]
            if not found:
                raise Unreadable("no version resource")
            lines = version_lines(found[0])
        elif argv[1] == "icons" and data[:2] == b"MZ":
            found = resources(data)
            groups = sorted((name, v) for (kind, name), v in found.items() if kind == RT_GROUP_ICON)
            if not groups:
                raise Unreadable("no icon group")
            lines = icon_lines(groups[0][1], 6, 14)
        elif argv[1] == "icons":
            lines = icon_lines(data, 6, 16)
        else:
            lines = link_lines(data)
    except (Unreadable, struct.error, UnicodeDecodeError, StopIteration) as error:
        print(f"{argv[2]}: {error or 'truncated'}", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
