"""Reads a picture's pixels for the screenshot checks, through ImageMagick's convert."""
import subprocess


def read_ppm(data):
    """Width, height and RGB bytes of an 8-bit binary PPM: "P6", width, height, maximum, one
    whitespace byte, then the pixels."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def read_picture(path, *convert_options):
    """Width, height and RGB bytes of any picture convert reads, after its options (a crop)."""
    data = subprocess.run(["convert", path, *convert_options, "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    return read_ppm(data)
