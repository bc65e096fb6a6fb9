"""The manual as a user meets it: "사용법" opens it over the overlay, "다음 설명" pages through its five
pictures and back to the first, "닫기" closes it, and it opens again where it was left."""

import subprocess
import unittest

import pyatspi

from harness import OverlayTestCase, click_without_sync, run, screenshot, wait_for, window_geometry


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


class ManualTest(OverlayTestCase):
    def click_in_manual(self, name):
        """Clicks a button of the manual. The accessibility bus gives the frameless manual's controls
        at the dialog's place as Qt knows it, which is not always where the window manager put it, so the
        click goes by the button's place inside the dialog and the window's real place on the screen."""
        overlay = self.overlay
        button = overlay.find(role="push button", name=name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        dialog = overlay.find(role="dialog", name="사용법").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y, _, _ = window_geometry(manual_window())
        click_without_sync(x + button.x - dialog.x + button.width // 2, y + button.y - dialog.y + button.height // 2)

    def open_manual(self):
        click_without_sync(*self.overlay.centre(self.overlay.find(role="push button", name="사용법")))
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

    def test_escape_closes_the_manual_and_not_the_overlay(self):
        self.open_manual()
        run("xdotool", "key", "Escape")
        wait_for(lambda: manual_window() is None, what="the manual closed by Escape")
        self.assertIsNone(self.overlay.process.poll())
        self.overlay.find(role="push button", name="사용법")


if __name__ == "__main__":
    unittest.main()
