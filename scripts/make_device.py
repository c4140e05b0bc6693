#!/usr/bin/env python3
"""Writes a realistic Suunto Aqua headphones folder for demos, tests and benchmarks.

    python3 scripts/make_device.py FOLDER SONGS [--seed N] [--backups N] [--no-pl-txt]
                                                [--big-folder N] [--ascii] [--long-names]
                                                [--folder-songs N]

FOLDER gets MUSIC/ (SONGS small song files in nested folders: artists, albums, discs, folder
names that recur in several places, digits, mixed case, Cyrillic, Greek, CJK and accented
Latin; with --ascii only the plain ASCII names of these), SYSTEM/allsong.lst listing exactly
SONGS songs, by default an old SYSTEM/PL.TXT with its playlist files, and a few backups under
PLAYLIST_BACKUPS/. The same seed always gives the same names, bytes and last-write times.
--long-names stretches every song name and album folder name to about LONG_NAME_BYTES bytes
(a device that stresses path handling); without it the output is what it always was for the
same seed. --folder-songs N puts the songs (after any big folder) N to a folder, each folder
under a name that no other folder has, so that every folder is a playlist of its own.
"""

import argparse
import json
import os
import random
import sys
import time

EPOCH_2016_NS = 1_451_606_400 * 1_000_000_000
EPOCH_2025_NS = 1_735_689_600 * 1_000_000_000

ARTISTS = [
    "ABBA", "Adele", "Air", "Aphex Twin", "Arvo Pärt", "Beyoncé", "Björk", "Bonobo",
    "Daft Punk", "dEUS", "Ennio Morricone", "Fleetwood Mac", "Gojira", "Hozier",
    "Joni Mitchell", "Kraftwerk", "Leonard Cohen", "M83", "Massive Attack", "Mogwai",
    "Motörhead", "Nils Frahm", "Portishead", "Queen", "Röyksopp", "Sigur Rós", "Sade",
    "The xx", "Tinariwen", "U2", "Zaz", "blink-182", "deadmau5", "Æther Realm",
    "Кино", "Земфира", "ДДТ", "Сплин", "Мумий Тролль", "Аквариум",
    "Μίκης Θεοδωράκης", "Βαγγέλης", "Χαρούλα Αλεξίου", "Ελευθερία Αρβανιτάκη",
    "坂本龍一", "久石譲", "宇多田ヒカル", "椎名林檎", "周杰倫", "王菲", "Perfume", "YOASOBI",
    "Café Tacvba", "Françoise Hardy", "Édith Piaf", "Señor Coconut", "Mão Morta",
]

ALBUM_WORDS = [
    "Blue", "Night", "Summer", "Echoes", "Live", "Gold", "Rain", "Signals", "Home", "Dust",
    "Océan", "Lumière", "Été", "Sueño", "Canção", "Straße", "Ночь", "Звезда", "Город",
    "Лето", "Θάλασσα", "Ήλιος", "Όνειρο", "夜", "海", "東京", "青い空", "北京", "心",
]

TRACK_WORDS = [
    "Intro", "Outro", "Interlude", "Song", "Dance", "Heart", "Fire", "Water", "Light", "Run",
    "home", "again", "forever", "Remix", "Edit", "radio edit", "Acoustic", "Reprise",
    "Échappée", "Mañana", "Ça va", "Über", "Smörgåsbord", "Где ты", "Пусть", "Весна",
    "Кукушка", "Αγάπη", "Φως", "Ζωή", "さくら", "月光", "雨", "风", "ありがとう", "İstanbul",
]

# Folder names that recur under many artists, so several folders form one playlist.
SHARED_FOLDERS = ["CD1", "CD2", "Disc 2", "Live", "Singles", "Bonus", "Demos", "Remixes"]

EXTENSIONS = [".mp3"] * 8 + [".m4a", ".MP3", ".aac", ".wav"]

# Room is left below the 255 bytes a name may have for " (n)" that unique() may add.
LONG_NAME_BYTES = 240


class Words:
    """The word lists names are drawn from: all of them, or only their ASCII entries."""

    def __init__(self, ascii_only=False):
        def keep(words):
            return [w for w in words if w.isascii()] if ascii_only else words
        self.artists = keep(ARTISTS)
        self.album = keep(ALBUM_WORDS)
        self.track = keep(TRACK_WORDS)


ALL_WORDS = Words()


class Device:
    def __init__(self):
        self.songs = []  # (relative folder parts, file name)
        self.folders = set()

    def add_song(self, parts, name):
        self.songs.append((tuple(parts), name))
        self.folders.add(tuple(parts))


def title(rng, words, count):
    return " ".join(rng.choice(words) for _ in range(count))


def track_name(rng, number, style, words_from=ALL_WORDS):
    ext = rng.choice(EXTENSIONS)
    words = title(rng, words_from.track, rng.randint(1, 3))
    if style == 0:
        return f"{number:02d} - {words}{ext}"
    if style == 1:
        return f"Track {number}{ext}"
    if style == 2:
        return f"track{number:03d}{ext}"
    if style == 3:
        return f"{number}. {words}{ext}"
    return f"{words} (part {number}){ext}"


def lengthened(name):
    """The name, stretched to about LONG_NAME_BYTES bytes of UTF-8 by repeating words before its
    extension. Draws nothing from the generator, so the rest of the device stays as it is."""
    stem, dot, ext = name.rpartition(".")
    if not dot or len(ext) > 4:
        stem, dot, ext = name, "", ""
    room = LONG_NAME_BYTES - len((dot + ext).encode())
    words = TRACK_WORDS[len(stem) % len(TRACK_WORDS):] + TRACK_WORDS
    k = 0
    while len(stem.encode()) < room:
        stem += " " + words[k % len(words)]
        k += 1
    while len(stem.encode()) > room:
        stem = stem[:-1]
    return stem.rstrip() + dot + ext


def unique(name, taken):
    """FAT folders treat names case-insensitively, so names must differ after casefold."""
    stem, dot, ext = name.rpartition(".")
    if not dot:
        stem, ext = name, ""
    candidate, n = name, 2
    while candidate.casefold() in taken:
        candidate = f"{stem} ({n}){dot}{ext}"
        n += 1
    taken.add(candidate.casefold())
    return candidate


def album_sizes(rng, total):
    sizes = []
    while total > 0:
        size = min(total, rng.randint(4, 20))
        sizes.append(size)
        total -= size
    return sizes


def plan_tree(rng, songs, big_folder, words=ALL_WORDS, long_names=False, folder_songs=0):
    """Decides every song's folder and name, in the order that allsong.lst lists them."""
    device = Device()
    names_in = {}
    stretch = lengthened if long_names else (lambda name: name)

    def place(parts, count, style):
        taken = names_in.setdefault(tuple(p.casefold() for p in parts), set())
        for number in range(1, count + 1):
            device.add_song(parts, unique(stretch(track_name(rng, number, style, words)), taken))

    remaining = songs
    if big_folder:
        count = min(big_folder, remaining)
        place(["Mixes", "Big Mix"], count, 1)
        remaining -= count

    if folder_songs:
        albums = set()
        while remaining > 0:
            count = min(folder_songs, remaining)
            artist = rng.choice(words.artists)
            album = f"{rng.randint(1968, 2024)} - {title(rng, words.album, rng.randint(1, 3))}"
            place([artist, unique(stretch(album), albums)], count, rng.randint(0, 4))
            remaining -= count
        return device

    # A few loose files directly in MUSIC, and one nested folder named MUSIC that merges
    # into the same playlist.
    loose = min(remaining, 3 if songs >= 50 else 0)
    place([], loose, 0)
    remaining -= loose
    if remaining >= 40:
        place(["Various", "MUSIC"], 2, 3)
        remaining -= 2

    for size in album_sizes(rng, remaining):
        artist = rng.choice(words.artists)
        if rng.random() < 0.15:
            parts = [artist, rng.choice(SHARED_FOLDERS)]
        else:
            year = rng.randint(1968, 2024)
            album = title(rng, words.album, rng.randint(1, 3))
            parts = [artist, stretch(f"{year} - {album}")]
            if rng.random() < 0.2:
                # A multi-disc album: the songs sit one level deeper, in a shared name.
                parts.append(rng.choice(SHARED_FOLDERS[:3]))
        if rng.random() < 0.05:
            parts = ["Podcasts", f"Season {rng.randint(1, 12)}", f"Episode {rng.randint(1, 99)}"]
        place(parts, size, rng.randint(0, 4))
    return device


def song_bytes(rng):
    return b"ID3\x03\x00\x00\x00\x00\x00\x00" + rng.randbytes(rng.randint(6, 120))


def write_tree(root, device, rng):
    music = os.path.join(root, "MUSIC")
    os.makedirs(music)
    for parts in sorted(device.folders):
        os.makedirs(os.path.join(music, *parts), exist_ok=True)
    times = {}
    for parts, name in device.songs:
        path = os.path.join(music, *parts, name)
        with open(path, "wb") as f:
            f.write(song_bytes(rng))
        # Songs copied together share a time range; some albums were copied in one go and
        # their files carry the very same time (ties for the date orders).
        base, same = times.setdefault(
            parts, (rng.randrange(EPOCH_2016_NS, EPOCH_2025_NS), rng.random() < 0.1))
        mtime = base if same else base + rng.randrange(0, 3_600 * 1_000_000_000)
        os.utime(path, ns=(mtime, mtime))


def song_refs(device, rng):
    first = rng.randrange(0x1000, 0x8000)
    refs = []
    for i, (parts, name) in enumerate(device.songs):
        key = "/" + "/".join(("MUSIC",) + parts + (name,))
        refs.append({"index": f"0x{first + i:04X}", "key": key})
    return refs


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def old_playlists(device, refs, rng, count):
    """Playlists of an earlier run: PL.TXT entries and their files' bytes."""
    folders = sorted({parts[-1] for parts, _ in device.songs if parts})
    chosen = sorted(rng.sample(folders, min(count, len(folders))))
    entries = [{"sortId": "00000000", "playListId": "ffffffff",
                "musicNum": f"{len(device.songs):X}", "playListName": "allsong.lst"}]
    files = {}
    for k, folder in enumerate(chosen, start=1):
        songs = [ref for ref, (parts, _) in zip(refs, device.songs)
                 if parts and parts[-1] == folder]
        ident = f"{rng.getrandbits(32):08x}"
        entries.append({"sortId": f"{k:08x}", "playListId": ident,
                        "musicNum": f"{len(songs):08x}", "playListName": folder + ".lst"})
        files[folder + ".temp"] = compact({
            "sortId": f"{k:08x}", "playListId": ident, "musicNum": f"{len(songs):08x}",
            "playListName": folder, "musicList": songs})
    return compact(entries), files


def write_file(path, data, seconds):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, ns=(seconds * 1_000_000_000, seconds * 1_000_000_000))


def write_system(root, device, rng, with_pl_txt, backups):
    system = os.path.join(root, "SYSTEM")
    os.makedirs(system)
    refs = song_refs(device, rng)
    system_files = {"allsong.lst": compact({"musicNum": f"{len(refs):X}", "musicList": refs})}
    if with_pl_txt:
        pl_txt, files = old_playlists(device, refs, rng, 4)
        system_files.update(files)
        system_files["PL.TXT"] = pl_txt
    stamp_s = 1_704_067_200 + rng.randrange(0, 86_400 * 300)
    for number in range(backups):
        stamp_s += rng.randrange(3_600, 86_400 * 20)
        folder = os.path.join(root, "PLAYLIST_BACKUPS", rfc3339_name(stamp_s))
        os.makedirs(folder)
        # The oldest backup comes from before the first playlists were made.
        for name, data in system_files.items():
            if number > 0 or name == "allsong.lst":
                write_file(os.path.join(folder, name), data, stamp_s)
    for name, data in system_files.items():
        write_file(os.path.join(system, name), data, stamp_s + 60)


def rfc3339_name(seconds):
    return time.strftime("%Y-%m-%dT%H-%M-%SZ", time.gmtime(seconds))


def make_device(root, songs, seed=1, with_pl_txt=True, backups=2, big_folder=0,
                ascii_only=False, long_names=False, folder_songs=0):
    """Writes the device into root (created if missing). Refuses to mix with an old one."""
    for part in ("MUSIC", "SYSTEM", "PLAYLIST_BACKUPS"):
        if os.path.lexists(os.path.join(root, part)):
            raise FileExistsError(f"{os.path.join(root, part)} already exists")
    os.makedirs(root, exist_ok=True)
    rng = random.Random(seed)
    words = Words(ascii_only) if ascii_only else ALL_WORDS
    device = plan_tree(rng, songs, big_folder, words, long_names, folder_songs)
    write_tree(root, device, rng)
    write_system(root, device, rng, with_pl_txt, backups)
    return device


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", help="the headphones folder to write (created if missing)")
    parser.add_argument("songs", type=int, help="number of song files")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--backups", type=int, default=2, help="backup folders to make")
    parser.add_argument("--no-pl-txt", action="store_true", help="no old PL.TXT")
    parser.add_argument("--big-folder", type=int, default=0, metavar="N",
                        help="put N of the songs in one folder, Mixes/Big Mix")
    parser.add_argument("--ascii", action="store_true",
                        help="ASCII names only (no characters beyond the built-in fonts)")
    parser.add_argument("--long-names", action="store_true",
                        help=f"song and album folder names of about {LONG_NAME_BYTES} bytes")
    parser.add_argument("--folder-songs", type=int, default=0, metavar="N",
                        help="N songs to a folder, every folder a playlist of its own")
    args = parser.parse_args(argv)
    if args.songs < 0 or args.backups < 0 or args.big_folder < 0 or args.folder_songs < 0:
        parser.error("counts must not be negative")
    try:
        device = make_device(args.folder, args.songs, args.seed, not args.no_pl_txt,
                             args.backups, args.big_folder, args.ascii, args.long_names,
                             args.folder_songs)
    except OSError as error:
        print(f"make_device: {error}", file=sys.stderr)
        return 1
    playlists = len({parts[-1] if parts else "MUSIC" for parts, _ in device.songs})
    print(f"{args.folder}: {len(device.songs)} songs in {len(device.folders)} folders, "
          f"{playlists} playlists")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
