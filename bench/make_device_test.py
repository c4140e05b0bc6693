"""Checks of scripts/make_device.py: the devices it writes must open as consistent headphones."""

import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                      "make_device.py")


def run(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)


def snapshot(root):
    """Every file under root: relative path, bytes and last-write time in nanoseconds."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (f.read(), os.lstat(path).st_mtime_ns)
    return files


class MakeDeviceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def device(self, *args, name="dev"):
        root = os.path.join(self.tmp.name, name)
        result = run(root, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return root

    def test_index_matches_the_music_folder(self):
        for songs, extra in [(0, []), (1, []), (37, []), (600, []), (600, ["--big-folder", "250"]),
                             (600, ["--ascii"]), (600, ["--long-names"]),
                             (603, ["--folder-songs", "5"])]:
            with self.subTest(songs=songs, extra=extra):
                root = self.device(str(songs), *extra, name=f"d{songs}{''.join(extra)}")
                with open(os.path.join(root, "SYSTEM", "allsong.lst"), "rb") as f:
                    raw = f.read()
                index = json.loads(raw)
                self.assertEqual(list(index), ["musicNum", "musicList"])
                self.assertEqual(int(index["musicNum"], 16), songs)
                self.assertEqual(len(index["musicList"]), songs)
                # Compact: json.dumps with the tightest separators gives the same bytes.
                self.assertEqual(raw, json.dumps(index, ensure_ascii=False,
                                                 separators=(",", ":")).encode())
                music = os.path.join(root, "MUSIC")
                walked = sorted("/" + os.path.relpath(os.path.join(d, n), root)
                                for d, _, names in os.walk(music) for n in names)
                self.assertEqual(sorted(ref["key"] for ref in index["musicList"]), walked)
                ids = [ref["index"] for ref in index["musicList"]]
                self.assertEqual(len(set(ids)), songs)
                self.assertTrue(all(re.fullmatch(r"0x[0-9A-F]{4,}", i) for i in ids))
                if "--big-folder" in extra:
                    big = os.listdir(os.path.join(music, "Mixes", "Big Mix"))
                    self.assertEqual(len(big), 250)

    def test_names_are_unique_per_folder_ignoring_case(self):
        root = self.device("3000")
        for folder, dirs, names in os.walk(os.path.join(root, "MUSIC")):
            entries = dirs + names
            self.assertEqual(len({n.casefold() for n in entries}), len(entries), folder)
            self.assertFalse(any(c in n for n in entries for c in '<>:"\\|?*'), folder)

    def test_long_names_are_about_240_bytes_and_leave_the_rest_of_the_device_alone(self):
        plain = snapshot(self.device("300", name="plain"))
        root = self.device("300", "--long-names", name="long")
        long = snapshot(root)
        self.assertEqual(len(long), len(plain))
        for folder, dirs, names in os.walk(os.path.join(root, "MUSIC")):
            entries = dirs + names
            self.assertEqual(len({n.casefold() for n in entries}), len(entries), folder)
            for name in names:
                self.assertTrue(230 <= len(name.encode()) <= 255, name)
        # The same songs in the same folders with the same bytes and times, only named longer.
        def contents(files):
            return sorted(data for path, data in files.items() if path.startswith("MUSIC"))
        self.assertEqual(contents(long), contents(plain))
        # The playlist files of the old PL.TXT are named after (long) folders; the backups
        # keep their names.
        def folders(files):
            return sorted(os.path.dirname(path) for path in files if not path.startswith("MUSIC"))
        self.assertEqual(folders(long), folders(plain))

    def test_folder_songs_make_one_playlist_per_folder(self):
        for extra in ([], ["--big-folder", "40"], ["--long-names"]):
            with self.subTest(extra=extra):
                root = self.device("603", "--folder-songs", "5", *extra,
                                   name="f" + "".join(extra))
                music = os.path.join(root, "MUSIC")
                held = {os.path.relpath(d, music): len(names)
                        for d, _, names in os.walk(music) if names}
                big = held.pop(os.path.join("Mixes", "Big Mix"), 0)
                self.assertEqual(big, 40 if extra[:1] == ["--big-folder"] else 0)
                songs = 603 - big
                # All folders of 5 but the last, which holds what is left.
                self.assertEqual(sorted(held.values()),
                                 [songs % 5] * (songs % 5 > 0) + [5] * (songs // 5))
                # Every folder a playlist of its own: no folder name recurs, whatever its case.
                leaves = [os.path.basename(folder).casefold() for folder in held]
                self.assertEqual(len(set(leaves)), len(leaves))

    def test_tree_is_varied(self):
        root = self.device("3000")
        music = os.path.join(root, "MUSIC")
        text = " ".join(os.path.relpath(os.path.join(d, n), music)
                        for d, dirs, names in os.walk(music) for n in dirs + names)
        for script, pattern in [("Cyrillic", "[\u0400-\u04ff]"), ("Greek", "[\u0370-\u03ff]"),
                                ("CJK", "[\u3040-\u30ff\u4e00-\u9fff]"),
                                ("accented Latin", "[\u00c0-\u017f]"), ("digits", "[0-9]"),
                                ("capitals", "[A-Z]"), ("small letters", "[a-z]")]:
            with self.subTest(script=script):
                self.assertRegex(text, pattern)
        leaf_names = [os.path.basename(d) for d, _, names in os.walk(music) if names]
        self.assertGreater(len(leaf_names), len(set(leaf_names)), "no folder name recurs")
        self.assertTrue(any(not names for _, _, names in os.walk(music)),
                        "no folder holds only subfolders")
        depths = {os.path.relpath(d, music).count(os.sep) for d, _, _ in os.walk(music)}
        self.assertGreaterEqual(max(depths), 2)
        times = [os.lstat(os.path.join(d, n)).st_mtime_ns
                 for d, _, names in os.walk(music) for n in names]
        self.assertGreater(len(set(times)), len(times) // 2)
        self.assertTrue(any(t % 1_000_000_000 for t in times), "no sub-second times")
        self.assertLess(len(set(times)), len(times), "no equal times to tie on")

    def test_same_seed_same_device_other_seed_other_device(self):
        first = snapshot(self.device("400", "--seed", "5", name="a"))
        again = snapshot(self.device("400", "--seed", "5", name="b"))
        other = snapshot(self.device("400", "--seed", "6", name="c"))
        self.assertEqual(first, again)
        self.assertNotEqual(first.keys(), other.keys())

    def test_a_seed_keeps_giving_the_same_device(self):
        # Benchmark caches and earlier figures rely on a seed's device never changing.
        for args, expected in [
            (["300", "--seed", "7", "--big-folder", "20"],
             "491e3a6bcfbabf0c882ea0c5eba2068938695d8460026b0ade8d26b49deea370"),
            (["120", "--seed", "1"],
             "0d2a7c12c6b8a0b5507389065e5a2f57cea5248923e3f585f91893d5ef36f3a7"),
        ]:
            with self.subTest(args=args):
                root = self.device(*args, name="seed-" + "-".join(args))
                digest = hashlib.sha256()
                for folder, _, names in sorted(os.walk(root)):
                    for name in sorted(names):
                        path = os.path.join(folder, name)
                        with open(path, "rb") as f:
                            data = f.read()
                        digest.update(os.path.relpath(path, root).encode() + b"\0" + data +
                                      str(os.lstat(path).st_mtime_ns).encode())
                self.assertEqual(digest.hexdigest(), expected)

    def test_ascii_names_only_when_asked(self):
        root = self.device("2000", "--ascii")
        for folder, dirs, names in os.walk(root):
            for name in dirs + names:
                self.assertTrue(name.isascii(), os.path.join(folder, name))
        for name in ("allsong.lst", "PL.TXT"):
            with open(os.path.join(root, "SYSTEM", name), "rb") as f:
                self.assertTrue(f.read().isascii(), name)
        # The same seed without the option keeps its other scripts.
        mixed = self.device("2000", name="mixed")
        self.assertFalse(all(n.isascii() for _, dirs, names in os.walk(mixed)
                             for n in dirs + names))

    def test_old_playlists_and_backups(self):
        root = self.device("500", "--backups", "3")
        system = os.path.join(root, "SYSTEM")
        with open(os.path.join(system, "PL.TXT"), "rb") as f:
            entries = json.loads(f.read())
        self.assertEqual(entries[0], {"sortId": "00000000", "playListId": "ffffffff",
                                      "musicNum": "1F4", "playListName": "allsong.lst"})
        for k, entry in enumerate(entries[1:], start=1):
            self.assertEqual(entry["sortId"], f"{k:08x}")
            self.assertRegex(entry["playListId"], "^[0-9a-f]{8}$")
            folder = entry["playListName"][: -len(".lst")]
            with open(os.path.join(system, folder + ".temp"), "rb") as f:
                playlist = json.loads(f.read())
            self.assertEqual(int(playlist["musicNum"], 16), len(playlist["musicList"]))
        backups = sorted(os.listdir(os.path.join(root, "PLAYLIST_BACKUPS")))
        self.assertEqual(len(backups), 3)
        for name in backups:
            self.assertRegex(name, r"^\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ$")
            held = os.listdir(os.path.join(root, "PLAYLIST_BACKUPS", name))
            self.assertIn("allsong.lst", held)

    def test_without_pl_txt_or_backups(self):
        root = self.device("50", "--no-pl-txt", "--backups", "0")
        self.assertEqual(os.listdir(os.path.join(root, "SYSTEM")), ["allsong.lst"])
        self.assertFalse(os.path.exists(os.path.join(root, "PLAYLIST_BACKUPS")))

    def test_refuses_to_write_over_a_device(self):
        root = self.device("20")
        before = snapshot(root)
        result = run(root, "20")
        self.assertEqual(result.returncode, 1)
        self.assertIn("already exists", result.stderr)
        self.assertEqual(snapshot(root), before)

    def test_rejects_negative_counts(self):
        for args in (["-1"], ["5", "--backups", "-2"], ["5", "--big-folder", "-3"],
                     ["5", "--folder-songs", "-4"]):
            with self.subTest(args=args):
                result = run(os.path.join(self.tmp.name, "neg"), *args)
                self.assertEqual(result.returncode, 2)
                self.assertFalse(os.path.exists(os.path.join(self.tmp.name, "neg")))


if __name__ == "__main__":
    unittest.main()
