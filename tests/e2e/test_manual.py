"""The manual as a user meets it: "사용법" opens it over the overlay, "다음 설명" pages through its five
pictures and back to the first, "닫기" closes it, and it opens again where it was left. ← and → turn the
pages and Escape closes it. At 1, 1.5 and 2 times scale it opens centred over the overlay and inside the
screen, and its buttons are where the accessibility bus says they are."""

import subprocess
import time
import unittest

from harness import (Overlay, OverlayTestCase, client_area, click_without_sync, extents, key, press, run,
                     screenshot, wait_for)

SCREEN = (0, 0, 1280, 1024)


def manual_window():
    out = run("xdotool", "search", "--onlyvisible", "--name", "^사용법$", check=False).split()
    return out[0] if out else None


def grab(window, path):
    """The manual window's picture, without the row of buttons at its foot (the pointer lights them up)."""
    run("import", "-window", window, path)
    run("convert", path, "-gravity", "North", "-crop", "100%x90%+0+0", "+repage", path)
    return path


def same_picture(a, b):
    """True when two screenshots differ in no pixel."""
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return result.stderr.strip().split()[0] == "0"


def on_screen(box, scale):
    """A box from the accessibility bus in screen pixels. Qt's AT-SPI bridge gives its places in Qt's own
    scaled units (README, "Accessibility at scale"): at a scale other than 1 they are multiplied here."""
    x, y, width, height = box
    return round(x * scale), round(y * scale), round(width * scale), round(height * scale)


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def inside(outer, inner, slack=0):
    return (outer[0] - slack <= inner[0] and outer[1] - slack <= inner[1]
            and inner[0] + inner[2] <= outer[0] + outer[2] + slack and inner[1] + inner[3] <= outer[1] + outer[3] + slack)


class ManualTest(OverlayTestCase):
    scale = 1

    def click_in_manual(self, name):
        """Clicks a button of the manual at the place the accessibility bus gives for it."""
        box = on_screen(extents(self.overlay.find(role="push button", name=name)), self.scale)
        click_without_sync(*centre(box))

    def open_manual(self):
        click_without_sync(*centre(on_screen(extents(self.overlay.find(role="push button", name="사용법")),
                                             self.scale)))
        window = wait_for(manual_window, what="the manual")
        self.overlay.find(role="push button", name="다음 설명")
        return window

    def close_manual(self):
        self.click_in_manual("닫기")
        wait_for(lambda: manual_window() is None, what="the manual closed")

    def test_pages_through_five_pictures_and_keeps_its_place(self):
        overlay = self.overlay
        window = self.open_manual()
        folder = overlay.workdir
        def nxt():
            self.click_in_manual("다음 설명")

        pages = [grab(window, f"{folder}/manual-0.png")]
        screenshot("manual-184")
        for i, name in enumerate(["185", "186", "188", "187"], start=1):
            nxt()
            wait_for(lambda: not same_picture(grab(window, f"{folder}/manual-{i}.png"), pages[-1]),
                     what=f"picture {name}")
            pages.append(f"{folder}/manual-{i}.png")
            screenshot("manual-" + name)
        for i in range(len(pages)):
            for j in range(i + 1, len(pages)):
                self.assertFalse(same_picture(pages[i], pages[j]), f"pages {i} and {j} differ")

        # The fifth press comes back to the first picture.
        nxt()
        wait_for(lambda: same_picture(grab(window, f"{folder}/manual-again.png"), pages[0]),
                 what="the first picture again")

        # Two more presses, close, open again: the same picture, and the next press goes on from there.
        nxt()
        nxt()
        wait_for(lambda: same_picture(grab(window, f"{folder}/manual-before.png"), pages[2]),
                 what="the third picture")
        self.close_manual()
        window = self.open_manual()
        wait_for(lambda: same_picture(grab(window, f"{folder}/manual-after.png"), pages[2]),
                 what="the third picture after opening again")
        nxt()
        wait_for(lambda: same_picture(grab(window, f"{folder}/manual-next.png"), pages[3]),
                 what="the fourth picture")
        self.close_manual()
        # The overlay goes on as before.
        overlay.select_tab("혈풍사막")

    def test_arrows_turn_the_pages_and_escape_closes_the_manual_and_not_the_overlay(self):
        folder = self.overlay.workdir
        window = self.open_manual()
        first = grab(window, f"{folder}/keys-0.png")
        key("Right")
        wait_for(lambda: not same_picture(grab(window, f"{folder}/keys-1.png"), first), what="→ turned the page")
        second = f"{folder}/keys-1.png"
        # Back one from the second picture is the first; back one more is the last of the cycle.
        key("Left")
        wait_for(lambda: same_picture(grab(window, f"{folder}/keys-2.png"), first), what="← back to the first")
        key("Left")
        wait_for(lambda: not same_picture(grab(window, f"{folder}/keys-3.png"), first)
                 and not same_picture(f"{folder}/keys-3.png", second), what="← to the last picture")
        key("Right")
        wait_for(lambda: same_picture(grab(window, f"{folder}/keys-4.png"), first), what="→ on to the first again")
        run("xdotool", "key", "Escape")
        wait_for(lambda: manual_window() is None, what="the manual closed by Escape")
        self.assertIsNone(self.overlay.process.poll())
        self.overlay.find(role="push button", name="사용법")


class ScaledManualTest(unittest.TestCase):
    """At each scale: the manual opens inside the screen, centred over the overlay as far as the screen lets
    it, drawn where the accessibility bus says, and both its buttons work when clicked there."""

    def test_inside_the_screen_and_clickable_where_announced_at_every_scale(self):
        for scale in (1, 1.5, 2):
            with self.subTest(scale=scale):
                overlay = Overlay(env={"QT_SCALE_FACTOR": str(scale)})
                try:
                    self.check(overlay, scale)
                finally:
                    overlay.close()
                    self.assertNotIn("ERROR: AddressSanitizer", overlay.stderr())

    def check(self, overlay, scale):
        press(overlay.find(role="push button", name="사용법"))
        window = wait_for(manual_window, what="the manual")
        time.sleep(0.5)
        drawn = client_area(window)
        screenshot(f"manual-scale-{scale}")
        self.assertTrue(inside(SCREEN, drawn), f"the manual {drawn} lies inside the screen")
        # Centred over the overlay, unless the screen's edge is in the way.
        over = client_area(overlay.window)
        for axis in (0, 1):
            room_before = drawn[axis] - SCREEN[axis]
            room_after = SCREEN[axis] + SCREEN[axis + 2] - drawn[axis] - drawn[axis + 2]
            if room_before > 0 and room_after > 0:
                self.assertLessEqual(abs(centre(drawn)[axis] - centre(over)[axis]), 24 * scale, f"axis {axis}")
        # The bus names the place it is drawn at, the dialog and its buttons.
        announced = on_screen(extents(overlay.find(role="dialog", name="사용법")), scale)
        for a, d in zip(announced, drawn):
            self.assertLessEqual(abs(a - d), 2, f"announced {announced}, drawn {drawn}")
        buttons = {name: on_screen(extents(overlay.find(role="push button", name=name)), scale)
                   for name in ("닫기", "다음 설명")}
        for name, box in buttons.items():
            self.assertTrue(inside(drawn, box, slack=1), f"{name} at {box} inside the manual {drawn}")

        before = grab(window, f"{overlay.workdir}/scaled-0.png")
        click_without_sync(*centre(buttons["다음 설명"]))
        wait_for(lambda: not same_picture(grab(window, f"{overlay.workdir}/scaled-1.png"), before),
                 what="다음 설명 clicked where announced")
        click_without_sync(*centre(buttons["닫기"]))
        wait_for(lambda: manual_window() is None, what="닫기 clicked where announced")


if __name__ == "__main__":
    unittest.main()
