#!/usr/bin/python3
"""The browser build played in headless Chromium, as a participant on a phone would.

Starts `nimbrel-server serve --web SITE` on a fresh database, opens the page with touch emulation
and a phone-sized landscape viewport, logs in by typing, presses Play by touch, plays by touches
on the stage until the game is over, and then checks:
  - the server's export holds that game's records, each one once, and as many as the game saw
    accepted;
  - after a reload the login dialog shows the remembered name (and no password) and the best
    score is the one just played;
  - turned to portrait and back, the canvas fills the viewport in device pixels;
  - the game's audio runs in the page's audio context;
  - the page's IndexedDB holds the data folder but not the password, and nothing is in local
    storage or a cookie;
  - a settings.json beside the page is read: one with a bad game key stops the start, and the
    page says why;
  - screenshots of the title and of play are kept in the output folder.
It prints the figures it measured (time to the login dialog and to the title, frame times,
memory) and writes them to OUT/figures.json.

Driven through WebDriver (Debian's python3-selenium with chromium-driver); the game's state is
read through the page's probe (Module.nimbrelProbe()).
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

GAME_ID = 18
GAME_KEY = "3b7e19c5f0d2a86e4c17b9d03f5a2e68"
TITLE_SCREEN = 1
GAME_SCREEN = 2
GAME_OVER_SCREEN = 7
GROUND_STATE = 2  # the game's state while the raven stands or walks on the ground
PHONE = {"width": 844, "height": 390, "dpr": 2}


# Reads every file the page keeps in IndexedDB (the data folder's copy) and says whether `text`
# occurs in any of them.
KEPT_FILES_SCRIPT = """
const text = arguments[0], done = arguments[arguments.length - 1];
const open = indexedDB.open('/data');
open.onerror = () => done({files: 0, found: false, error: String(open.error)});
open.onsuccess = () => {
  const db = open.result, names = Array.from(db.objectStoreNames);
  if (!names.length) return done({files: 0, found: false});
  const tx = db.transaction(names, 'readonly');
  let files = 0, found = false;
  for (const name of names) {
    tx.objectStore(name).openCursor().onsuccess = (e) => {
      const c = e.target.result;
      if (!c) return;
      const bytes = c.value && c.value.contents;
      if (bytes && bytes.length) {
        files++;
        let s = '';
        for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
        if (s.includes(text)) found = true;
      }
      c.continue();
    };
  }
  tx.oncomplete = () => done({files, found});
};
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Server:
    def __init__(self, binary, site, work):
        self.binary = binary
        work.mkdir(parents=True, exist_ok=True)
        self.db = work / "study.sqlite"
        self.log = open(work / "server.log", "w")
        self.run("init")
        self.run("add-game", "--id", str(GAME_ID), "--open-enrollment", "1", stdin=GAME_KEY + "\n")
        self.run("set-status", "--game", str(GAME_ID), "--logging", "1")
        self.process = subprocess.Popen(
            [binary, "serve", "--db", str(self.db), "--listen", "127.0.0.1:0", "--hash-cost", "minimal",
             "--web", str(site)],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.url = None
        deadline = time.time() + 20
        while time.time() < deadline and self.url is None:
            line = self.process.stdout.readline()
            if not line:
                break
            m = re.search(r"(https?://127\.0\.0\.1:\d+)/", line)
            if m and "web" in line:
                self.url = m.group(1) + "/"
        check(self.url, "the server did not say where it serves the web game")

    def run(self, *args, stdin=None):
        done = subprocess.run([self.binary, args[0], "--db", str(self.db), *args[1:]], input=stdin, text=True,
                              capture_output=True)
        check(done.returncode == 0, f"nimbrel-server {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def export(self, out):
        self.run("export", "--format", "jsonl", "--out", str(out))
        rows = []
        with open(out / "events.jsonl") as f:
            for line in f:
                if line.strip():
                    rows.append(json.loads(line))
        return rows

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


class Page:
    def __init__(self, driver):
        self.d = driver

    def probe(self):
        return self.d.execute_script("return window.Module && Module.nimbrelProbe ? Module.nimbrelProbe() : null;")

    def wait(self, what, test, timeout):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            last = self.probe()
            if last is not None:
                try:
                    if test(last):
                        return last
                except (KeyError, TypeError):
                    pass
            time.sleep(0.1)
        failed = self.d.execute_script(
            "const s = document.getElementById('status'); return s && s.classList.contains('failed') ? "
            "document.getElementById('status-text').textContent : null;")
        raise Failure(f"waited {timeout} s for {what}; last state {json.dumps(last)}; page error: {failed}")

    # Output pixels (the probe's unit) to CSS pixels of the page.
    def css(self, rect):
        scale = self.d.execute_script(
            "const c = Module.canvas; const b = c.getBoundingClientRect(); return [b.left, b.top, b.width / c.width, b.height / c.height];")
        x, y, w, h = rect
        return scale[0] + (x + w / 2) * scale[2], scale[1] + (y + h / 2) * scale[3]

    def touch(self, x, y, hold_s=0.06):
        point = [{"x": x, "y": y, "id": 1}]
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(hold_s)
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def touch_rect(self, rect):
        self.touch(*self.css(rect))

    def type(self, text):
        for ch in text:
            self.d.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "text": ch, "key": ch,
                                                              "unmodifiedText": ch})
            self.d.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": ch})
            time.sleep(0.03)

    def screenshot(self, path):
        self.d.save_screenshot(str(path))

    def viewport(self, width, height, dpr):
        self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if width > height else "portraitPrimary",
                                  "angle": 90 if width > height else 0}})

    def fits(self, width, height, dpr):
        """The canvas covers the viewport and has a device pixel for each of its CSS pixels."""
        deadline = time.time() + 5
        while time.time() < deadline:
            c = self.d.execute_script(
                "const c = Module.canvas, b = c.getBoundingClientRect();"
                "return {w: c.width, h: c.height, cw: b.width, ch: b.height, iw: innerWidth, ih: innerHeight};")
            s = self.probe()
            if (abs(c["cw"] - c["iw"]) <= 1 and abs(c["ch"] - c["ih"]) <= 1 and c["iw"] == width
                    and abs(c["w"] - round(c["cw"] * dpr)) <= 2 and abs(c["h"] - round(c["ch"] * dpr)) <= 2
                    and s and s["surface"] == [c["w"], c["h"]]):
                return c
            time.sleep(0.1)
        raise Failure(f"at {width}x{height} the stage does not fit: canvas {c}, probe surface {s and s['surface']}")


def chromium(work, out):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--autoplay-policy=user-gesture-required", f"--user-data-dir={work / 'profile'}",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                f"--window-size={PHONE['width']},{PHONE['height']}"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox cannot run as root
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": PHONE["width"], "height": PHONE["height"], "pixelRatio": PHONE["dpr"],
                          "touch": True}})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver", log_output=str(out / "chromedriver.log"))
    return webdriver.Chrome(options=options, service=service)


def log_in(page, name, password, figures, key):
    state = page.wait("the login dialog", lambda s: s["login"]["shown"] and s["login"]["enabled"], 90)
    shown = time.time()
    figures[key] = round(shown - figures["_navigated"], 2)
    page.touch_rect(state["login"]["user"])
    time.sleep(0.3)
    if name is not None:
        page.type(name)
    page.touch_rect(state["login"]["password"])
    time.sleep(0.3)
    page.type(password)
    time.sleep(0.2)
    typed = page.probe()["login"]
    page.touch_rect(typed["button"])
    figures["_typing"] = time.time() - shown
    return typed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", required=True, help="the nimbrel-server program")
    ap.add_argument("--site", required=True, help="the web build's served folder (build-web/site)")
    ap.add_argument("--out", required=True, help="folder for screenshots, logs and figures")
    args = ap.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    work = Path(tempfile.mkdtemp(prefix="nimbrel-web-test-"))
    server = Server(args.server, Path(args.site).resolve(), work)
    driver = None
    figures = {}
    try:
        driver = chromium(work, out)
        page = Page(driver)
        figures["_navigated"] = time.time()
        driver.get(server.url)

        # Log in by typing on the touch keyboard's field, then the title.
        name, password = "wren", "feathers-7"
        typed = log_in(page, name, password, figures, "seconds_to_login_dialog")
        check(typed["userText"] == name, f"the name field shows {typed['userText']!r} after typing {name!r}")
        title = page.wait("the title", lambda s: s["screen"] == TITLE_SCREEN and not s["login"]["shown"]
                          and "title" in s and s["running"], 60)
        figures["seconds_to_title"] = round(time.time() - figures["_navigated"], 2)
        # The game's audio plays through the page's audio context (headless Chromium lets a page
        # start audio without a touch, so the resume on the first touch is not seen here).
        audio = driver.execute_script("const a = Module.SDL2 && Module.SDL2.audioContext; return a ? a.state : null;")
        check(audio == "running", f"the game's audio context is {audio!r}, not running")
        # What the page and the game take, without the time this test spends typing.
        figures["seconds_to_title_less_typing"] = round(figures["seconds_to_title"] - figures["_typing"], 2)
        time.sleep(1.5)
        page.screenshot(out / "title.png")

        # Play by touch: Play, then flaps on the stage until the game is over.
        page.touch_rect(page.probe()["title"]["play"])
        page.wait("the game", lambda s: s["screen"] == GAME_SCREEN, 30)
        driver.execute_script("""
            window.nimbrelFrames = []; let last = performance.now();
            const tick = (t) => { window.nimbrelFrames.push(t - last); last = t;
                                  if (window.nimbrelFrames.length < 100000) requestAnimationFrame(tick); };
            requestAnimationFrame(tick);""")
        peak_memory = 0
        started = time.time()
        shot = False
        flaps = 0
        # A tap every 0.4 s of wall time (what the loop took on a quiet machine), however long the
        # page takes to answer on a loaded one.
        while time.time() - started < 600:
            turn = time.time()
            s = page.probe()
            if s["screen"] == GAME_OVER_SCREEN:
                break
            if "skip" in s:
                page.touch_rect(s["skip"])  # the tutorial is for later
            elif s["screen"] == GAME_SCREEN and s.get("gameState") == GROUND_STATE:
                # A raven that stands keeps its energy, and one on a roof or a billboard only walks
                # when the play area beside it is tapped: the level-flight button on the right
                # (the strip at the screen's edge) takes off.
                page.touch(PHONE["width"] * 0.936, PHONE["height"] * 0.40, 0.04)
            elif s["screen"] == GAME_SCREEN:
                # A few flaps a second until the energy runs out.
                page.touch(PHONE["width"] * 0.6, PHONE["height"] * 0.45, 0.04)
                flaps += 1
                if not shot and time.time() - started > 5:
                    page.screenshot(out / "play.png")
                    shot = True
            peak_memory = max(peak_memory, driver.execute_script("return Module.HEAP8.length;"))
            time.sleep(max(0.0, 0.4 - (time.time() - turn)))
        state = page.wait("the game's end", lambda s: s["screen"] == GAME_OVER_SCREEN, 30)
        frames = driver.execute_script("return window.nimbrelFrames;")[30:]
        check(len(frames) > 100, "too few animation frames were seen during play")
        frames.sort()
        figures["frame_ms_median"] = round(statistics.median(frames), 2)
        figures["frame_ms_p99"] = round(frames[int(len(frames) * 0.99) - 1], 2)
        figures["frames_over_20ms_percent"] = round(100 * sum(f > 20 for f in frames) / len(frames), 1)
        metrics = {m["name"]: m["value"] for m in driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]} \
            if driver.execute_cdp_cmd("Performance.enable", {}) is not None else {}
        figures["wasm_memory_peak_mb"] = round(peak_memory / 1e6, 1)
        figures["js_heap_mb"] = round(metrics.get("JSHeapTotalSize", 0) / 1e6, 1)
        figures["flaps"] = flaps

        # The game's records reach the server, each once. The game may still hand over a record
        # while the export runs: a count holds once it is the same before and after the export.
        deadline = time.time() + 30
        while True:
            before = page.wait("every record taken", lambda s: s["records"]["accepted"] == s["records"]["queued"]
                               and s["records"]["queued"] > 0, 30)["records"]
            rows = [r for r in server.export(work / "export") if r["user_name"] == name]
            if page.probe()["records"] == before or time.time() > deadline:
                break
        records = before
        check(len(rows) == records["accepted"],
              f"the export holds {len(rows)} records of {name}; the game saw {records['accepted']} accepted")
        keys = [json.dumps([r["timestamp"], r["level_time"], r["event_id"], r["record"], r["sub_events"]],
                           sort_keys=True) for r in rows]
        check(len(set(keys)) == len(keys), "a record is in the export more than once")
        figures["records"] = len(rows)
        best = page.wait("the best score", lambda s: s.get("bestScore", 0) > 0, 30)["bestScore"]
        figures["score"] = best
        page.wait("the data kept", lambda s: driver.execute_script("return Module.nimbrelPersisted();"), 10)
        check("storageError" not in page.probe(), f"the data could not be kept: {page.probe().get('storageError')}")

        # Turned to portrait and back, the stage still fits.
        page.fits(PHONE["width"], PHONE["height"], PHONE["dpr"])
        page.viewport(PHONE["height"], PHONE["width"], PHONE["dpr"])
        page.fits(PHONE["height"], PHONE["width"], PHONE["dpr"])
        page.screenshot(out / "portrait.png")
        page.viewport(PHONE["width"], PHONE["height"], PHONE["dpr"])
        page.fits(PHONE["width"], PHONE["height"], PHONE["dpr"])

        # A reload remembers the name (not the password) and the best score.
        figures["_navigated"] = time.time()
        driver.refresh()
        state = page.wait("the login dialog after the reload",
                          lambda s: s["login"]["shown"] and s["login"]["enabled"], 90)
        check(state["login"]["userText"] == name,
              f"after a reload the name field shows {state['login']['userText']!r}, not {name!r}")
        stored = driver.execute_script("return Object.keys(localStorage).length + document.cookie.length;")
        check(stored == 0, "the page keeps something in local storage or a cookie")
        kept = driver.execute_async_script(KEPT_FILES_SCRIPT, password)
        check(kept["files"] > 0, f"the page's IndexedDB holds no files of the data folder: {kept}")
        check(not kept["found"], "the password is in the page's IndexedDB")
        log_in(page, None, password, figures, "seconds_to_login_dialog_after_reload")
        state = page.wait("the title after the reload", lambda s: s["screen"] == TITLE_SCREEN
                          and not s["login"]["shown"] and "title" in s, 60)
        page.wait(f"the best score {best} after the reload", lambda s: s.get("bestScore") == best, 30)
        page.screenshot(out / "title-after-reload.png")

        # A settings.json beside the page is the deployment's: one that cannot be used stops the
        # start with a line naming it, shown on the page.
        deployed = work / "deployed-site"
        shutil.copytree(Path(args.site), deployed)
        (deployed / "settings.json").write_text(json.dumps({"gameKey": "too-short"}))
        second = Server(args.server, deployed, work / "second")
        try:
            driver.get(second.url)
            deadline = time.time() + 60
            shown = None
            while time.time() < deadline and not shown:
                shown = driver.execute_script(
                    "const s = document.getElementById('status');"
                    "return s && s.classList.contains('failed') && !s.hidden ? "
                    "document.getElementById('status-text').textContent : null;")
                time.sleep(0.2)
            check(shown and "game key" in shown and "settings" in shown,
                  f"a settings.json with a bad game key shows {shown!r} on the page")
            page.screenshot(out / "bad-settings.png")
        finally:
            second.stop()
    except Failure as e:
        print(f"web test: FAILED: {e}", file=sys.stderr)
        if driver:
            try:
                driver.save_screenshot(str(out / "failure.png"))
            except Exception:  # noqa: BLE001 - the screenshot is only a help
                pass
        return 1
    finally:
        if driver:
            with open(out / "console.log", "w") as f:
                for entry in driver.get_log("browser"):
                    f.write(f"{entry['level']} {entry['message']}\n")
            driver.quit()
        server.stop()
        shutil.copy(work / "server.log", out / "server.log")
        shutil.rmtree(work, ignore_errors=True)
    for k in [k for k in figures if k.startswith("_")]:
        figures.pop(k)
    # A first visit fetches the page, its style sheet and the program, compressed where a twin is.
    site = Path(args.site)
    first = [site / n for n in ("index.html", "page.css")] + sorted(site.glob("nimbrel.*"))
    first = [f for f in first if f.suffix != ".gz"]
    figures["first_download_mb"] = round(sum((f.with_name(f.name + ".gz") if f.with_name(f.name + ".gz").exists()
                                               else f).stat().st_size for f in first) / 1e6, 2)
    (out / "figures.json").write_text(json.dumps(figures, indent=2) + "\n")
    print("web test: passed")
    for k, v in figures.items():
        print(f"  {k}: {v}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
