#!/usr/bin/python3
"""The study console in headless Chromium, as a study team uses it while a study runs.

Starts `nimbrel-server serve --console` on a fresh database with an administrator and two
players, lets the autopilot play a game as one of them against the same server, and checks:
  - the administrator logs in through the login form; the live page shows each new record
    within two seconds of the server storing it (the page polls every second);
  - the player's page lists the game, and its replay draws, plays at 16x and follows the slider;
  - a CSV downloaded from the downloads page loads in pandas with the codebook's columns;
  - the console refuses a request without the session cookie, with a forged CSRF token, and
    with a player's game API key as the cookie;
  - withdrawing the player from the player's page (with its confirmation) leaves nothing of
    theirs in any export, from the console or from the command line.
Screenshots of every page go to OUT/*.png; the figures measured go to OUT/figures.json.

Driven through WebDriver (Debian's python3-selenium with chromium-driver).
"""

import argparse
import base64
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

import pandas
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

GAME_ID = 18
GAME_KEY = "7c2e91d4b0a35f68e1d7c49a2b06f3e5"
PLAYER, PLAYER_PASSWORD = "rook", "rook-password-1"
OTHER, OTHER_PASSWORD = "wren", "wren-password-1"
ADMIN, ADMIN_PASSWORD = "lead", "console-password-1"
TABLES = ["events", "scores", "survey_answers", "events_flat", "games", "sessions", "players", "survey_answers_flat"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, test, timeout, step=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = test()
        if value:
            return value
        time.sleep(step)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def http(url, data=None, cookie=None, content_type="application/x-www-form-urlencoded"):
    """(status, headers, body bytes) of one request, redirects not followed."""
    headers = {}
    if cookie:
        headers["Cookie"] = cookie
    if data is not None:
        headers["Content-Type"] = content_type
        data = data.encode()
    request = urllib.request.Request(url, data=data, headers=headers)
    opener = urllib.request.build_opener(NoRedirect)
    try:
        with opener.open(request, timeout=60) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


class GameClient:
    """The research protocol as the game speaks it: JSON parameters with the game key, AES-256-CBC
    with a random IV, Base64, as form fields; the answer's Data decrypted the same way."""

    def __init__(self, base):
        self.base = base
        self.key = GAME_KEY.encode()
        self.api_key = None

    def encrypt(self, text):
        iv = os.urandom(16)
        padder = padding.PKCS7(128).padder()
        body = padder.update(text.encode()) + padder.finalize()
        enc = Cipher(algorithms.AES(self.key), modes.CBC(iv)).encryptor()
        return base64.b64encode(iv + enc.update(body) + enc.finalize()).decode()

    def decrypt(self, text):
        raw = base64.b64decode(text)
        dec = Cipher(algorithms.AES(self.key), modes.CBC(raw[:16])).decryptor()
        body = dec.update(raw[16:]) + dec.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        return (unpadder.update(body) + unpadder.finalize()).decode()

    def log_in(self, user, password):
        params = {"Username": user, "Password": password, "GameKey": GAME_KEY, "Platform": "Linux"}
        fields = urllib.parse.urlencode({"ID": GAME_ID, "Data": self.encrypt(json.dumps(params))})
        status, _, body = http(self.base + "lumora/TRUNK/api/login", fields)
        envelope = ET.fromstring(body)
        check(envelope.findtext("http_code") == "200", f"the player could not log in: {body[:200]!r}")
        result = ET.fromstring(self.decrypt(envelope.findtext("Data")))
        self.api_key = result.findtext("ApiKey")
        check(self.api_key, "the login answer holds no ApiKey")


class Server:
    def __init__(self, binary, work):
        self.binary = binary
        self.work = work
        self.db = work / "study.sqlite"
        self.log = open(work / "server.log", "w")
        self.run("init")
        self.run("add-game", "--id", str(GAME_ID), stdin=GAME_KEY + "\n")
        self.run("set-status", "--game", str(GAME_ID), "--logging", "1")
        for name, password in ((PLAYER, PLAYER_PASSWORD), (OTHER, OTHER_PASSWORD)):
            self.run("add-user", "--game", str(GAME_ID), "--name", name, "--hash-cost", "minimal",
                     stdin=password + "\n")
        self.run("add-admin", "--name", ADMIN, "--hash-cost", "minimal", stdin=ADMIN_PASSWORD + "\n")
        self.process = subprocess.Popen(
            [binary, "serve", "--db", str(self.db), "--listen", "127.0.0.1:0", "--hash-cost", "minimal",
             "--console"],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.base = None
        deadline = time.time() + 60
        while time.time() < deadline and self.base is None:
            line = self.process.stdout.readline()
            if not line:
                break
            m = re.search(r"study console at (https?://127\.0\.0\.1:\d+)/console/", line)
            if m:
                self.base = m.group(1) + "/"
        check(self.base, "the server did not say where it serves the console")
        # Keep reading what it prints, so that it never blocks on a full pipe.
        threading.Thread(target=lambda: self.process.stdout.read(), daemon=True).start()

    def run(self, *args, stdin=None):
        done = subprocess.run([self.binary, args[0], "--db", str(self.db), *args[1:]], input=stdin, text=True,
                              capture_output=True)
        check(done.returncode == 0, f"nimbrel-server {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def newest_row(self):
        with sqlite3.connect(f"file:{self.db}?mode=ro", uri=True, timeout=30) as c:
            row = c.execute("SELECT MAX(id) FROM events").fetchone()
        return row[0] or 0

    def account_of(self, name):
        with sqlite3.connect(f"file:{self.db}?mode=ro", uri=True, timeout=30) as c:
            row = c.execute("SELECT id FROM accounts WHERE user_name=?", (name,)).fetchone()
        return row[0] if row else None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


class Autopilot:
    """The game, headless, played by its autopilot against the server as the player."""

    def __init__(self, binary, base, work):
        env = dict(os.environ, NIMBREL_GAME_KEY=GAME_KEY, NIMBREL_AUTOPILOT_USER=PLAYER,
                   NIMBREL_AUTOPILOT_PASSWORD=PLAYER_PASSWORD, ASAN_OPTIONS="quarantine_size_mb=16")
        self.out = open(work / "autopilot.log", "w")
        self.lines = []
        self.process = subprocess.Popen(
            [binary, "--headless", "--autopilot", "--autopilot-games", "1", "--autopilot-skill", "novice",
             "--data-dir", str(work / "game-data"), "--server", base + "lumora/TRUNK/"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line)
            self.out.write(line)
            self.out.flush()

    def said(self, text):
        return any(text in line for line in self.lines)

    def finish(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("the autopilot did not finish its game")


class Console:
    def __init__(self, driver, base, out):
        self.d = driver
        self.base = base
        self.out = out

    def open(self, path):
        self.d.get(self.base + path.lstrip("/"))

    def shot(self, name):
        # The whole page, not only the window: a study team scrolls.
        height = self.d.execute_script("return document.documentElement.scrollHeight")
        self.d.set_window_size(1400, max(900, min(height + 40, 4000)))
        time.sleep(0.2)
        self.d.save_screenshot(str(self.out / f"{name}.png"))
        self.d.set_window_size(1400, 900)

    def cookie(self):
        c = self.d.get_cookie("nimbrel_console")
        check(c is not None, "the browser holds no session cookie")
        check(c.get("httpOnly"), "the session cookie can be read by scripts")
        check(c.get("sameSite") == "Strict", f"the session cookie is not SameSite=Strict: {c}")
        return "nimbrel_console=" + c["value"]

    def text(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css).text


def log_in(console):
    console.open("/console/")
    wait_until("the login page", lambda: "/console/login" in console.d.current_url, 30)
    console.shot("01-login")
    console.d.find_element(By.NAME, "name").send_keys(ADMIN)
    console.d.find_element(By.NAME, "password").send_keys(ADMIN_PASSWORD)
    console.d.find_element(By.CSS_SELECTOR, "form.login button").click()
    wait_until("the live page", lambda: console.d.current_url.endswith("/console/live"), 30)


def shown_rows(console):
    return [int(r) for r in console.d.execute_script(
        "return Array.from(document.querySelectorAll('#latest tbody tr[data-row]')).map(r => r.dataset.row)")]


def live_latency(console, server, autopilot, samples=5):
    """Seconds from a record being stored to the live page showing it, for a few records.

    A headless novice game can end in seconds, before the samples are taken (and a loaded machine
    takes each sample more slowly): the figures taken until then stand, as long as there is one."""
    figures = []
    seen = max(shown_rows(console) or [0])
    over = lambda: autopilot.said("autopilot: game 1 over") or autopilot.process.poll() is not None

    def newer():
        row = server.newest_row()
        if row > seen:
            return row
        if over():
            if figures:
                return -1
            raise Failure("the autopilot's game ended before a record reached the live page:\n" +
                          "".join(autopilot.lines[-30:]))
        return None

    while len(figures) < samples:
        stored = wait_until("a new record from the autopilot", newer, 600, step=0.02)
        if stored < 0:
            break
        at = time.time()
        wait_until(f"record {stored} on the live page", lambda: max(shown_rows(console) or [0]) >= stored, 30,
                   step=0.02)
        figures.append(time.time() - at)
        seen = max(shown_rows(console))
    return figures


def refusals(server, console, player_key):
    base = server.base
    session = console.cookie()
    status, headers, _ = http(base + "console/players")
    check(status == 303 and headers.get("Location") == "/console/login",
          f"a page without the cookie was not sent to the login page: {status}")
    status, _, _ = http(base + "console/live.json")
    check(status == 401, f"live data without the cookie: {status}")
    status, _, _ = http(base + "console/live.json", cookie="nimbrel_console=" + player_key)
    check(status == 401, f"live data with a player's game API key: {status}")
    status, _, _ = http(base + "console/download?table=events&format=csv", cookie="nimbrel_console=" + player_key)
    check(status == 401, f"a download with a player's game API key: {status}")
    account = server.account_of(OTHER)
    for forged in ("", "0" * 64, session.split("=", 1)[1]):
        status, _, _ = http(base + "console/disable", f"csrf={forged}&account={account}", cookie=session)
        check(status == 403, f"a form with a forged CSRF token ({forged[:8]}...) got {status}")
    status, _, _ = http(base + "console/withdraw", f"account={account}&confirm=yes", cookie=session)
    check(status == 403, f"a withdrawal without a CSRF token got {status}")
    check(server.account_of(OTHER) is not None, "a forged form changed something")


def download_csv(console, downloads):
    console.open("/console/downloads")
    console.shot("07-downloads")
    before = set(os.listdir(downloads))
    console.d.find_element(By.CSS_SELECTOR, "a[href='/console/download?table=events_flat&format=csv']").click()
    name = wait_until("the downloaded CSV", lambda: next(
        (f for f in set(os.listdir(downloads)) - before if f.endswith(".csv")), None), 60)
    frame = pandas.read_csv(Path(downloads) / name)
    for column in ("event_row", "event_id", "event_name", "level_time", "energy", "score", "user_name"):
        check(column in frame.columns, f"the CSV has no column {column}: {list(frame.columns)[:20]}")
    check(len(frame) > 0 and (frame["user_name"] == PLAYER).any(), "the CSV holds none of the player's records")
    check(pandas.api.types.is_numeric_dtype(frame["level_time"]), "level_time does not load as a number")
    check(set(frame["event_name"]) >= {"level_start"}, "the CSV's events have no names")
    return len(frame)


def exports_hold(server, cookie, account, name):
    """Where the player still shows in any export: the console's downloads and the command line's."""
    found = []
    for table in TABLES:
        for fmt in ("csv", "jsonl"):
            status, _, body = http(f"{server.base}console/download?table={table}&format={fmt}", cookie=cookie)
            check(status == 200, f"download of {table}.{fmt}: {status}")
            text = body.decode()
            if name in text:
                found.append(f"console {table}.{fmt}")
            if fmt == "jsonl":
                for line in filter(None, text.splitlines()):
                    if json.loads(line).get("account_id") == account:
                        found.append(f"console {table}.jsonl (account {account})")
                        break
    for fmt in ("csv", "jsonl"):
        out = server.work / f"export-{fmt}"
        server.run("export", "--format", fmt, "--out", str(out))
        for f in out.iterdir():
            text = f.read_text()
            if f.name.startswith("codebook"):
                continue
            if name in text:
                found.append(f"command line {f.name}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="the nimbrel-server program")
    parser.add_argument("--game", required=True, help="the nimbrel program (for the autopilot)")
    parser.add_argument("--out", required=True, help="folder for screenshots and figures")
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    args = parser.parse_args()
    out = Path(args.out)
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    work = Path(tempfile.mkdtemp(prefix="nimbrel-console-test-"))
    downloads = work / "downloads"
    downloads.mkdir()

    server = Server(args.server, work)
    autopilot = None
    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1400,900",
              "--force-device-scale-factor=1"):
        options.add_argument(a)
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(args.chromedriver), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    figures = {}
    try:
        console = Console(driver, server.base, out)
        log_in(console)
        check("Log out" in driver.page_source, "the live page shows no way to log out")

        autopilot = Autopilot(args.game, server.base, work)
        latency = live_latency(console, server, autopilot)
        figures["live_latency_s"] = [round(x, 3) for x in latency]
        print("records on the live page after (s):", figures["live_latency_s"])
        check(max(latency) <= 2.0, f"a record took longer than two seconds to show: {latency}")
        check(int(console.text("#online")) >= 1, "the live page shows nobody online while the autopilot plays")
        console.shot("02-live")

        wait_until("the autopilot's game to end", lambda: autopilot.said("autopilot: game 1 over")
                   or autopilot.process.poll() is not None, 900, step=0.5)
        check(autopilot.finish(300) == 0, "the autopilot failed: " + "".join(autopilot.lines[-20:]))

        # The player's key, as a second device of the player would hold it.
        player = GameClient(server.base)
        player.log_in(PLAYER, PLAYER_PASSWORD)
        refusals(server, console, player.api_key)

        console.open("/console/players")
        console.shot("03-players")
        driver.find_element(By.LINK_TEXT, PLAYER).click()
        wait_until("the player's page", lambda: "Player " + PLAYER in driver.title, 30)
        rows = driver.find_elements(By.CSS_SELECTOR, "#games tbody tr")
        check(len(rows) >= 1, "the player's page lists no game")
        check("Death" in rows[0].text or "Quit" in rows[0].text or "Restart" in rows[0].text,
              f"the game has no outcome: {rows[0].text}")
        console.shot("04-player")
        player_url = driver.current_url

        rows[0].find_element(By.LINK_TEXT, "Replay").click()
        wait_until("the replay", lambda: "Replay" in driver.title, 30)
        facts = console.text("#replay-facts")
        check("outcome" in facts.lower(), f"the replay shows no facts: {facts}")
        check(len(driver.find_elements(By.CSS_SELECTOR, "#replay-actors tbody tr")) >= 1, "no actors table")
        console.shot("05-replay")
        driver.find_element(By.CSS_SELECTOR, "[data-speed='16']").click()
        driver.find_element(By.ID, "replay-play").click()
        wait_until("the replay to move", lambda: not console.text("#replay-clock").startswith("0.0 s"), 30)
        time.sleep(1.5)
        console.shot("06-replay-playing")
        if driver.find_element(By.ID, "replay-play").text == "Pause":
            driver.find_element(By.ID, "replay-play").click()
        end = float(driver.find_element(By.ID, "replay-time").get_attribute("max"))
        check(end > 10, f"the replay lasts only {end} s")
        driver.execute_script("const s = document.getElementById('replay-time'); s.value = s.max / 2;"
                              "s.dispatchEvent(new Event('input'));")
        clock = console.text("#replay-clock")
        half = float(clock.split(" s")[0])
        check(abs(half - end / 2) < 1, f"the slider did not move the replay to the middle: {clock}")
        blank = driver.execute_script(
            "const c = document.getElementById('replay-path'), g = c.getContext('2d');"
            "const d = g.getImageData(0, 0, c.width, c.height).data; let n = 0;"
            "for (let i = 3; i < d.length; i += 4) if (d[i]) n++; return n;")
        check(blank > 500, "the path plot is empty")

        figures["csv_rows"] = download_csv(console, downloads)
        console.open("/console/scores")
        console.shot("08-scores")

        cookie = console.cookie()
        account = server.account_of(PLAYER)
        # The search finds what is there: the other player shows in the exports before and after.
        check(exports_hold(server, cookie, server.account_of(OTHER), OTHER), "the other player is not in the exports")
        driver.get(player_url)
        driver.find_element(By.CSS_SELECTOR, "form.danger input[name='confirm']").click()
        driver.find_element(By.CSS_SELECTOR, "form.danger button").click()
        alert = wait_until("the confirmation", lambda: _alert(driver), 10)
        alert.accept()
        wait_until("the players page after the withdrawal", lambda: "/console/players" in driver.current_url, 30)
        check("Withdrew account" in console.text(".notice"), "no word of the withdrawal")
        console.shot("09-after-withdrawal")
        left = exports_hold(server, cookie, account, PLAYER)
        check(not left, f"the withdrawn player is still in: {left}")
        check(server.account_of(PLAYER) is None, "the account is still there")
        check(exports_hold(server, cookie, server.account_of(OTHER), OTHER), "the other player went too")
        print("console test passed; screenshots in", out)
    except Failure:
        # What the programs said, since their folder goes with the test.
        for name in ("autopilot.log", "server.log"):
            log = work / name
            if log.exists():
                tail = log.read_text(errors="replace").splitlines()[-40:]
                print(f"--- last lines of {name}:", *tail, sep="\n", file=sys.stderr)
        raise
    finally:
        (out / "figures.json").write_text(json.dumps(figures, indent=2))
        driver.quit()
        if autopilot and autopilot.process.poll() is None:
            autopilot.process.kill()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


def _alert(driver):
    try:
        return driver.switch_to.alert
    except Exception:
        return None


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
