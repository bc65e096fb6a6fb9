"""The settings page's status lines as a player reads them, with each Korean font the package can bring in
(fonts-nanum, fonts-noto-cjk, fonts-unfonts-core): the page lies inside its window, every status line reads
at 4.5:1 or better against what is behind it (measured on a screenshot), "설정 저장" says when it saved and
the page says while the options differ from the file, and the sound line shows while no sound server can be
reached and goes once one starts."""

import os
import re
import shutil
import tempfile
import time
import unittest

from harness import Overlay, Shot, client_area, click_without_sync, extents, pointer_park, screenshot, wait_for
from test_sound_preview import SoundServer

# Font sets: the folder of each Debian package's fonts. DejaVu Sans is there in every set, as the package's
# dependencies bring it.
FONT_SETS = (
    ("nanum", "/usr/share/fonts/truetype/nanum"),
    ("noto-cjk", "/usr/share/fonts/opentype/noto"),
    ("unfonts", "/usr/share/fonts/truetype/unfonts-core"),
)
DEJAVU = "/usr/share/fonts/truetype/dejavu"
UNSAVED = '저장하지 않은 변경이 있습니다 ("설정 저장")'


def font_config(name, folder):
    """A fontconfig file that knows only the fonts of one set, in a cache of its own."""
    home = tempfile.mkdtemp(prefix=f"vek-fonts-{name}-")
    path = os.path.join(home, "fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                f"<dir>{folder}</dir>\n<dir>{DEJAVU}</dir>\n<cachedir>{home}/cache</cachedir>\n"
                '<include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n')
    return path


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def measured_contrast(shot, box):
    """The contrast of a line of text on a screenshot, (typical, worst, text colour, background colours): its
    text is the colour that stands out most from the colour most of the line's box shows; typical is the
    contrast against that colour, worst the contrast against the lightest pixel of the ring just around
    the box, where the picture behind the line shows and no letter reaches."""
    pixels = [rgb for _, _, rgb in shot.pixels(*box)]
    counts = {}
    for rgb in pixels:
        counts[rgb] = counts.get(rgb, 0) + 1
    background = max(counts, key=counts.get)
    text = max(pixels, key=lambda rgb: contrast(rgb, background))
    x, y, w, h = box
    ring = [rgb for px, py, rgb in shot.pixels(x - 1, y - 1, w + 2, h + 2)
            if px in (x - 1, x + w) or py in (y - 1, y + h)]
    lightest = min(ring + [background], key=lambda rgb: contrast(rgb, text))
    return contrast(text, background), contrast(text, lightest), text, (background, lightest)


def status_labels(overlay):
    """The shown labels of the settings page that are status lines, by their first words."""
    prefixes = ("전역 키:", "마지막 키:", "설정 파일:", "소리:", "저장")
    return {node.name: node for node in overlay.find_all(role="label", showing=True)
            if (node.name or "").startswith(prefixes)}


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("pactl"),
                     "pulseaudio and pactl are needed for a sound server (Debian: pulseaudio, pulseaudio-utils)")
class SettingsStatusTest(unittest.TestCase):
    def test_each_font_set_fits_and_every_status_line_reads(self):
        for name, folder in FONT_SETS:
            with self.subTest(fonts=name):
                if not os.path.isdir(folder):
                    self.skipTest(f"{folder} is not installed (tools/setup.sh --test installs it)")
                # A sound server that is not running yet, in the runtime folder the overlay looks in.
                server = SoundServer()
                server.kill()
                overlay = Overlay(env={"FONTCONFIG_FILE": font_config(name, folder),
                                       "XDG_RUNTIME_DIR": server.runtime})
                try:
                    pointer_park()
                    self.check_fits(overlay, name)
                    self.check_contrast(overlay, name, ("전역 키:", "마지막 키:", "설정 파일:", "소리:"))
                    if name == FONT_SETS[0][0]:
                        self.check_save_lines(overlay, name)
                        self.check_sound_line_goes(overlay, server)
                finally:
                    overlay.close()
                    server.close()
                    err = overlay.stderr()
                    self.assertNotIn("ERROR: AddressSanitizer", err)
                    self.assertNotIn("runtime error:", err)

    def check_fits(self, overlay, name):
        window = client_area(overlay.window)
        left, top, width, height = window
        for node in overlay.find_all(showing=True):
            try:
                role = node.getRoleName()
                if role in ("dialog", "filler", "page tab list", "page tab", "list", "list item", "menu"):
                    continue
                x, y, w, h = extents(node)
            except Exception:
                continue
            if w <= 0 or h <= 0:
                continue
            self.assertTrue(left <= x and top <= y and x + w <= left + width and y + h <= top + height,
                            f"{name}: {role} {node.name!r} at {(x, y, w, h)} lies outside the window {window}")

    def check_contrast(self, overlay, name, expected):
        """Measures every status line shown, once the lines starting with the expected words are there."""
        lines = wait_for(lambda: (lambda found: found if all(any(k.startswith(p) for k in found) for p in expected)
                                  else None)(status_labels(overlay)), what=f"the status lines {expected}")
        time.sleep(0.3)
        shot = Shot(screenshot(f"settings-status-{name}-{len(expected)}"))
        for text, node in lines.items():
            typical, worst, colour, behind = measured_contrast(shot, extents(node))
            print(f"{name}: {typical:.1f}:1, at worst {worst:.1f}:1 ({colour} on {behind}) {text[:30]}")
            self.assertGreaterEqual(worst, 4.5, f"{name}: {text!r}: {colour} on {behind}")

    def check_save_lines(self, overlay, name):
        def saved_line():
            return next((n for n in status_labels(overlay) if n.startswith("저장")), None)

        self.assertIsNone(saved_line(), "the options are what the file holds")
        box = overlay.find(role="check box", name="항상 위로")
        click_without_sync(*overlay.centre(box))
        wait_for(lambda: saved_line() == UNSAVED, what="the unsaved-changes line")
        click_without_sync(*overlay.centre(box))
        wait_for(lambda: saved_line() is None, what="the line gone with the option set back")
        click_without_sync(*overlay.centre(box))
        wait_for(lambda: saved_line() == UNSAVED, what="the unsaved-changes line again")
        pointer_park()
        self.check_contrast(overlay, name + "-unsaved", ("저장하지",))
        click_without_sync(*overlay.centre(overlay.find(role="push button", name="설정 저장")))
        line = wait_for(lambda: (saved_line() or "").startswith("저장했습니다") and saved_line(),
                        what="the saved line")
        self.assertRegex(line, r"^저장했습니다 \d\d:\d\d:\d\d$")
        stamp = time.strptime(line.split()[-1], "%H:%M:%S")
        now = time.localtime()
        self.assertLessEqual(abs((now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec)
                                 - (stamp.tm_hour * 3600 + stamp.tm_min * 60 + stamp.tm_sec)) % 86400, 5)
        pointer_park()
        self.check_contrast(overlay, name + "-saved", ("저장했습니다",))

    def check_sound_line_goes(self, overlay, server):
        sound = [n for n in status_labels(overlay) if n.startswith("소리:")]
        self.assertEqual(len(sound), 1)
        self.assertRegex(sound[0], r"^소리: 꺼짐\. 소리 서버에 닿지 않아 알람이 들리지 않습니다 \(.+\)\.$")
        server.start()
        # Tried again every few seconds while the server could not be reached.
        wait_for(lambda: not any(n.startswith("소리:") for n in status_labels(overlay)), timeout=15,
                 what="the sound line gone once the server runs")


if __name__ == "__main__":
    unittest.main()
