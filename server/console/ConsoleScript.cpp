// The console's one script: the live page's polling and plot, the replay's drawings and
// animation, and the confirmation of dangerous forms. Served from this origin only (the pages'
// policy allows no inline script); it reads its data from JSON elements of the page, never
// putting text into HTML except through textContent.

#include "server/console/ConsoleHandlers.h"

namespace nimbrel::server {
namespace {

constexpr const char* kScript = R"js('use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const dataOf = (id) => { const e = $(id); return e ? JSON.parse(e.textContent) : null; };
  const fmt = (v, digits) => (v === null || v === undefined) ? '\u2013' : Number(v).toFixed(digits);

  // Crisp canvases on high-density screens: the drawing buffer follows the displayed size.
  function context(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.clientWidth || canvas.width, h = canvas.clientHeight || canvas.height;
    if (canvas.width !== Math.round(w * ratio)) { canvas.width = Math.round(w * ratio); canvas.height = Math.round(h * ratio); }
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    return { g, w, h };
  }

  function niceStep(range) {
    const raw = range / 5, p = Math.pow(10, Math.floor(Math.log10(raw || 1)));
    for (const m of [1, 2, 5, 10]) if (raw <= m * p) return m * p;
    return 10 * p;
  }

  // Lines (or bars) with axes, ticks and a legend. series: [{points: [[x, y]], color, label, bars}]
  function plot(canvas, series, opts) {
    const { g, w, h } = context(canvas);
    const left = 56, right = opts.right ? 56 : 16, top = 22, bottom = 34;
    const all = series.flatMap((s) => s.points);
    if (!all.length) { g.fillStyle = '#667'; g.font = '14px sans-serif'; g.fillText('No data yet.', left, top + 30); return null; }
    let x0 = opts.xMin ?? Math.min(...all.map((p) => p[0])), x1 = opts.xMax ?? Math.max(...all.map((p) => p[0]));
    if (x1 <= x0) x1 = x0 + 1;
    const axis = (list) => { let a = Math.min(0, ...list), b = Math.max(...list); if (b <= a) b = a + 1; return [a, b * 1.08]; };
    const leftSeries = series.filter((s) => !s.rightAxis), rightSeries = series.filter((s) => s.rightAxis);
    const [y0, y1] = opts.yRange || axis(leftSeries.flatMap((s) => s.points.map((p) => p[1])));
    const [r0, r1] = rightSeries.length ? axis(rightSeries.flatMap((s) => s.points.map((p) => p[1]))) : [0, 1];
    const X = (x) => left + (x - x0) / (x1 - x0) * (w - left - right);
    const Y = (y, r) => { const [a, b] = r ? [r0, r1] : [y0, y1]; return top + (1 - (y - a) / (b - a)) * (h - top - bottom); };
    g.font = '12px sans-serif'; g.lineWidth = 1;
    g.strokeStyle = '#e3e6ee'; g.fillStyle = '#556';
    g.textAlign = 'right'; g.textBaseline = 'middle';
    const ys = niceStep(y1 - y0);
    for (let y = Math.ceil(y0 / ys) * ys; y <= y1; y += ys) {
      g.beginPath(); g.moveTo(left, Y(y)); g.lineTo(w - right, Y(y)); g.stroke();
      g.fillText(opts.yFormat ? opts.yFormat(y) : String(Math.round(y * 100) / 100), left - 6, Y(y));
    }
    if (rightSeries.length) {
      g.textAlign = 'left';
      const rs = niceStep(r1 - r0);
      for (let y = Math.ceil(r0 / rs) * rs; y <= r1; y += rs) g.fillText(String(Math.round(y)), w - right + 6, Y(y, true));
    }
    g.textAlign = 'center'; g.textBaseline = 'top';
    const xs = niceStep(x1 - x0);
    for (let x = Math.ceil(x0 / xs) * xs; x <= x1; x += xs) g.fillText(opts.xFormat ? opts.xFormat(x) : String(Math.round(x * 10) / 10), X(x), h - bottom + 6);
    g.strokeStyle = '#99a'; g.beginPath(); g.moveTo(left, top); g.lineTo(left, h - bottom); g.lineTo(w - right, h - bottom); g.stroke();
    if (opts.xLabel) { g.textAlign = 'right'; g.fillText(opts.xLabel, w - right, h - 14); }
    let legendX = left + 4;
    for (const s of series) {
      g.strokeStyle = s.color; g.fillStyle = s.color; g.lineWidth = 2;
      if (s.bars) {
        const bw = Math.max(2, (w - left - right) / Math.max(1, s.points.length) - 3);
        for (const [x, y] of s.points) g.fillRect(X(x) - bw / 2, Y(y), bw, Y(0) - Y(y));
      } else {
        g.beginPath();
        s.points.forEach(([x, y], i) => (i ? g.lineTo(X(x), Y(y, s.rightAxis)) : g.moveTo(X(x), Y(y, s.rightAxis))));
        g.stroke();
      }
      if (s.label) {
        g.textAlign = 'left'; g.textBaseline = 'middle'; g.fillRect(legendX, 6, 10, 10); g.fillStyle = '#334';
        g.fillText(s.label, legendX + 14, 11); legendX += g.measureText(s.label).width + 36;
      }
    }
    return { X, Y };
  }

  function row(cells) {
    const tr = document.createElement('tr');
    for (const c of cells) {
      const td = document.createElement('td');
      if (c && c.href) { const a = document.createElement('a'); a.href = c.href; a.textContent = c.text; td.appendChild(a); }
      else if (c && typeof c === 'object') td.textContent = c.text;
      else td.textContent = c === null || c === undefined ? '\u2013' : String(c);
      if (typeof c === 'number' || (c && c.num)) td.className = 'num';
      tr.appendChild(td);
    }
    return tr;
  }

  // The live page.
  function showLive(d) {
    $('online').textContent = d.online;
    $('last-minute').textContent = d.records_last_minute;
    $('refused').textContent = d.errors.reduce((n, e) => n + e.count, 0);
    const n = d.per_minute.length;
    plot($('per-minute'), [{ points: d.per_minute.map((v, i) => [i - n + 1, v]), color: '#3a6ea5', bars: true }],
      { xMin: -n + 0.5, xMax: 0.5, xFormat: (x) => (x === 0 ? 'now' : x + ' min'), yFormat: (y) => String(Math.round(y)) });
    const body = $('latest').tBodies[0];
    body.replaceChildren(...d.latest.map((r) => row([r.at, { href: '/console/player?account=' + r.account, text: r.player },
      r.name + ' (' + r.event + ')', fmt(r.level_time, 1), r.score === null ? null : Math.round(r.score), r.energy === null ? null : fmt(r.energy, 0)])));
    body.querySelectorAll('tr').forEach((tr, i) => { tr.dataset.row = d.latest[i].row; for (const c of [3, 5]) tr.children[c].className = 'num'; });
    if (!d.latest.length) body.replaceChildren(row(['No records yet.', '', '', '', '', '']));
    const errors = $('errors').tBodies[0];
    errors.replaceChildren(...(d.errors.length ? d.errors.map((e) => row([e.cause, e.count])) : [row(['None since the server started.', ''])]));
    $('updated').textContent = 'Updated ' + new Date().toLocaleTimeString() + ', every second.';
  }

  function startLive() {
    let first = dataOf('live-data');
    if (!first) return;
    showLive(first);
    let busy = false;
    setInterval(async () => {
      if (busy) return;
      busy = true;
      try {
        const r = await fetch('/console/live.json', { credentials: 'same-origin', cache: 'no-store' });
        if (r.status === 401) { location.href = '/console/login'; return; }
        if (r.ok) showLive(await r.json());
      } catch (e) { $('updated').textContent = 'The server cannot be reached; trying again.'; }
      finally { busy = false; }
    }, 1000);
  }

  // The replay page.
  const EATING = { eat_start: 'ate', attack_start: 'attacked', mate_start: 'mated with', pounce: 'pounced on' };

  function actorsMet(records) {
    const met = new Map();
    let last = '';
    const add = (actor, what, t) => {
      if (!actor || actor === 'Ground') return;
      const key = actor + '\u0000' + what;
      const m = met.get(key) || { actor, what, times: 0, first: t };
      m.times++; met.set(key, m);
    };
    for (const r of records) {
      const contact = r.contact || '';
      if (contact !== last) { add(contact, 'touched', r.t); last = contact; }
      const what = EATING[r.name];
      if (what) {
        const id = /(?:^|\|)ActorID=([^|]*)/.exec(r.data || '');
        add(id ? id[1] : contact, what, r.t);
      }
    }
    return [...met.values()].sort((a, b) => a.first - b.first);
  }

  function startReplay() {
    const data = dataOf('replay-data');
    if (!data) return;
    const rs = data.records.filter((r) => r.x !== null && r.y !== null);
    const all = data.records;
    const end = all.length ? all[all.length - 1].t : 0;
    const last = all[all.length - 1] || {};
    const facts = [['outcome', data.game.outcome], ['length', fmt(end, 1) + ' s'], ['final score', last.score ?? '\u2013'],
      ['multiplier', '\u00d7' + ((last.mate ?? 0) + 1)], ['records', all.length]];
    $('replay-facts').replaceChildren(...facts.map(([k, v]) => { const div = document.createElement('div'), dt = document.createElement('dt'), dd = document.createElement('dd'); dt.textContent = k; dd.textContent = v; div.append(dt, dd); return div; }));

    // Height above the stage's bottom edge (the records' y grows downwards on a 768-pixel stage).
    const up = (y) => 768 - y;
    plot($('replay-path'), [{ points: rs.filter((r) => r.distance !== undefined).map((r) => [r.distance, up(r.y)]), color: '#2d6a4f', label: 'height above the bottom of the stage (stage pixels)' }],
      { xLabel: 'distance (stage pixels)', yRange: heightRange() });
    plot($('replay-height'), [{ points: rs.map((r) => [r.t, up(r.y)]), color: '#2d6a4f', label: 'height' }], { xLabel: 'time in game (s)', yRange: heightRange() });
    plot($('replay-curves'), [
      { points: all.filter((r) => r.energy !== undefined).map((r) => [r.t, r.energy]), color: '#d08c00', label: 'energy (%)' },
      { points: all.filter((r) => r.score !== undefined).map((r) => [r.t, r.score]), color: '#7b2cbf', label: 'score (right axis)', rightAxis: true }],
      { xLabel: 'time in game (s)', yRange: [0, 105], right: true });
    function heightRange() { const h = rs.map((r) => up(r.y)); return h.length ? [Math.min(...h) - 20, Math.max(...h) + 20] : [0, 1]; }

    const met = actorsMet(all);
    const body = $('replay-actors').tBodies[0];
    body.replaceChildren(...(met.length ? met.map((m) => row([m.actor, m.what, m.times, { text: fmt(m.first, 1), num: true }])) : [row(['None met.', '', '', ''])]));
    body.querySelectorAll('tr').forEach((tr) => { if (tr.children[3]) tr.children[3].className = 'num'; });

    // The animation: the stage as the records saw it (1024 x 768 stage pixels), the raven's
    // position between two records interpolated, the actors as the last record before showed them.
    const stage = $('replay-stage'), slider = $('replay-time'), clock = $('replay-clock'), play = $('replay-play');
    slider.max = String(end);
    let t = 0, speed = 1, playing = false, before = 0;
    const bounds = { x0: 0, x1: 1024, y0: 0, y1: 768 };
    for (const r of rs) { bounds.x0 = Math.min(bounds.x0, r.x); bounds.x1 = Math.max(bounds.x1, r.x); bounds.y0 = Math.min(bounds.y0, r.y); bounds.y1 = Math.max(bounds.y1, r.y); }
    function at(time) {
      let i = 0;
      while (i + 1 < all.length && all[i + 1].t <= time) i++;
      return i;
    }
    function ravenAt(time) {
      let a = null, b = null;
      for (const r of rs) { if (r.t <= time) a = r; else { b = r; break; } }
      if (!a) return rs[0] || null;
      if (!b || b.t === a.t) return a;
      const f = (time - a.t) / (b.t - a.t);
      return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f };
    }
    function draw() {
      const { g, w, h } = context(stage);
      const sx = w / (bounds.x1 - bounds.x0), sy = h / (bounds.y1 - bounds.y0), s = Math.min(sx, sy);
      const ox = (w - (bounds.x1 - bounds.x0) * s) / 2, oy = (h - (bounds.y1 - bounds.y0) * s) / 2;
      const P = (x, y) => [ox + (x - bounds.x0) * s, oy + (y - bounds.y0) * s];
      const sky = g.createLinearGradient(0, 0, 0, h); sky.addColorStop(0, '#cfe3f5'); sky.addColorStop(1, '#f4f1e6');
      g.fillStyle = sky; g.fillRect(0, 0, w, h);
      if (!all.length) return;
      const i = at(t), r = all[i];
      g.font = '12px sans-serif'; g.textAlign = 'center'; g.textBaseline = 'bottom';
      for (const a of r.actors || []) {
        const [x, y] = P(a.x, a.y);
        g.fillStyle = /Tree|Bush|Ground|Rock/i.test(a.id) ? '#52796f' : '#bc4749';
        g.beginPath(); g.arc(x, y, 7, 0, 2 * Math.PI); g.fill();
        g.fillStyle = '#223'; g.fillText(a.id, x, y - 9);
      }
      // The trail of the last few seconds, then the raven.
      g.strokeStyle = 'rgba(30, 30, 50, 0.35)'; g.lineWidth = 2; g.beginPath();
      // The stage scrolls with the raven: an earlier point lies as far behind as the raven has
      // flown since.
      const raven = ravenAt(t), now = r.distance;
      let started = false;
      for (const p of rs) {
        if (p.t > t) break;
        if (p.t < t - 8) continue;
        const behind = now !== undefined && p.distance !== undefined ? now - p.distance : 0;
        const [x, y] = P(p.x - behind, p.y);
        started ? g.lineTo(x, y) : g.moveTo(x, y); started = true;
      }
      if (raven && started) { const [x, y] = P(raven.x, raven.y); g.lineTo(x, y); }
      g.stroke();
      if (raven) {
        const [x, y] = P(raven.x, raven.y);
        g.fillStyle = '#1b1b2f'; g.beginPath(); g.moveTo(x + 14, y); g.lineTo(x - 10, y - 8); g.lineTo(x - 5, y); g.lineTo(x - 10, y + 8); g.closePath(); g.fill();
      }
      g.textAlign = 'left'; g.textBaseline = 'top'; g.fillStyle = 'rgba(255,255,255,0.85)'; g.fillRect(8, 8, 300, 66);
      g.fillStyle = '#223'; g.font = '13px sans-serif';
      g.fillText('time ' + fmt(t, 1) + ' s   energy ' + fmt(r.energy, 0) + ' %   score ' + (r.score ?? '\u2013'), 16, 14);
      g.fillText('doing: ' + (r.state || '\u2013'), 16, 34);
      g.fillText('last event: ' + r.name, 16, 54);
      clock.textContent = fmt(t, 1) + ' s of ' + fmt(end, 1) + ' s';
      slider.value = String(t);
    }
    function frame(now) {
      if (!playing) return;
      t = Math.min(end, t + (now - before) / 1000 * speed);
      before = now;
      draw();
      if (t >= end) { playing = false; play.textContent = 'Play'; return; }
      requestAnimationFrame(frame);
    }
    play.addEventListener('click', () => {
      playing = !playing;
      play.textContent = playing ? 'Pause' : 'Play';
      if (playing) { if (t >= end) t = 0; before = performance.now(); requestAnimationFrame(frame); }
    });
    document.querySelectorAll('[data-speed]').forEach((b) => b.addEventListener('click', () => {
      speed = Number(b.dataset.speed);
      document.querySelectorAll('[data-speed]').forEach((o) => o.classList.toggle('on', o === b));
    }));
    slider.addEventListener('input', () => { t = Number(slider.value); draw(); });
    draw();
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.querySelectorAll('form[data-confirm]').forEach((f) => f.addEventListener('submit', (e) => {
      if (!window.confirm(f.dataset.confirm)) e.preventDefault();
    }));
    startLive();
    startReplay();
  });
})();
)js";

// The sheet and the script depend on each other in a few places. The script sets the class num on
// table cells and on on the chosen speed button. It also reads the displayed size of a canvas to
// size its drawing buffer: a plot 600 wide and 220 high at a pixel ratio of 2 gets a buffer of
// 1200 by 440 and is still drawn in 600 by 220 units. Without the canvas sizes set here, the
// displayed size would follow the buffer, which would then grow on each redraw at such a ratio.
// Tabular digits have equal widths, so figures that change every second do not shift sideways.
constexpr const char* kStyle = R"css(
:root { --ink: #1f2430; --muted: #5b6273; --line: #dde1ea; --card: #fff; --bg: #f3f5f9; --accent: #3a6ea5; --danger: #b3261e; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; color: var(--ink); background: var(--bg); }
header { display: flex; align-items: center; gap: 24px; padding: 10px 24px; background: #1f2a44; color: #fff; flex-wrap: wrap; }
.brand { font-weight: 700; letter-spacing: .02em; }
nav { display: flex; gap: 4px; flex: 1; }
nav a { color: #d6def0; text-decoration: none; padding: 6px 12px; border-radius: 6px; }
nav a.here, nav a:hover { background: rgba(255,255,255,.14); color: #fff; }
form.logout { display: flex; align-items: center; gap: 10px; margin: 0; }
form.logout span { color: #d6def0; }
main { max-width: 1200px; margin: 0 auto; padding: 20px 24px 40px; }
h1 { font-size: 24px; margin: 6px 0 16px; }
h2 { font-size: 16px; margin: 0 0 12px; color: #2b3350; }
.card { background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 16px 18px; margin-bottom: 18px; overflow-x: auto; }
.columns { display: flex; gap: 18px; flex-wrap: wrap; align-items: flex-start; }
.columns > .card { flex: 1 1 320px; min-width: 0; }
.columns > .card.wide { flex: 2 1 520px; }
.tiles { display: flex; gap: 18px; margin-bottom: 18px; flex-wrap: wrap; }
.tile { flex: 1 1 200px; background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 14px 18px; display: flex; flex-direction: column; }
.tile .figure { font-size: 34px; font-weight: 700; color: var(--accent); font-variant-numeric: tabular-nums; }
.tile span:last-child { color: var(--muted); }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--line); white-space: nowrap; }
th { font-size: 13px; color: var(--muted); font-weight: 600; }
td.num, th.num { text-align: right; }
td.missing { color: var(--muted); font-style: italic; }
tbody tr:hover { background: #f7f9fc; }
a { color: var(--accent); }
canvas.plot { width: 100%; height: 220px; display: block; }
canvas.stage { width: 100%; height: 480px; display: block; border-radius: 8px; border: 1px solid var(--line); }
.controls { display: flex; align-items: center; gap: 12px; margin-top: 12px; flex-wrap: wrap; }
.controls input[type=range] { flex: 1; min-width: 200px; }
.speeds { display: inline-flex; gap: 4px; }
.speeds button.on { background: var(--accent); color: #fff; border-color: var(--accent); }
.clock { font-variant-numeric: tabular-nums; color: var(--muted); min-width: 130px; }
button { font: inherit; padding: 6px 14px; border-radius: 6px; border: 1px solid #b8c0d4; background: #fff; color: var(--ink); cursor: pointer; }
button:hover { background: #eef2f9; }
button.danger { background: var(--danger); color: #fff; border-color: var(--danger); }
header button { background: transparent; color: #fff; border-color: rgba(255,255,255,.4); }
form.login { max-width: 360px; display: flex; flex-direction: column; gap: 12px; }
form.login button { background: var(--accent); color: #fff; border-color: var(--accent); }
label { display: flex; flex-direction: column; gap: 4px; font-size: 14px; color: var(--muted); }
label:has(input[type=checkbox]) { flex-direction: row; align-items: flex-start; gap: 8px; color: var(--ink); }
input[type=text], input[type=password], input:not([type]) { font: inherit; padding: 7px 10px; border: 1px solid #b8c0d4; border-radius: 6px; }
.forms { display: flex; gap: 18px; flex-wrap: wrap; align-items: flex-start; }
.forms form { flex: 1 1 260px; display: flex; flex-direction: column; gap: 8px; padding: 12px; border: 1px solid var(--line); border-radius: 8px; }
.forms form.danger { border-color: #efc2bf; background: #fdf5f4; }
.hint { color: var(--muted); font-size: 13px; margin: 4px 0; }
.notice { padding: 10px 14px; border-radius: 8px; background: #e6f4ea; border: 1px solid #b7dfc2; }
.notice.error { background: #fdecea; border-color: #f5c2bd; color: #8a1c14; }
dl.facts { display: grid; grid-template-columns: repeat(auto-fill, minmax(150px, 1fr)); gap: 6px 18px; margin: 0 0 18px; background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 12px 18px; }
dl.facts dt { font-size: 12px; color: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
dl.facts dd { margin: 0 0 4px; font-weight: 600; }
code { background: #eef1f6; padding: 1px 5px; border-radius: 4px; font-size: 13px; }
)css";

// Both handlers below build their answer here, so a header meant for the script and the style
// sheet alike belongs in this one place. Only the content type and the body are set; the other
// fields, the status among them if there is one, keep what ConsoleAnswer starts with. Both
// pointers must be to zero-terminated text, as the literals above are, because no length comes
// with them.
ConsoleAnswer asset(const char* type, const char* text) {
    ConsoleAnswer a;
    // The type has to match the text: a browser in standards mode ignores a linked style sheet
    // that is not sent as text/css. The charset is named in the type so that the browser does not
    // have to take it from the page or guess it. Nothing is said here about caching, so a change
    // in either text reaches a browser according to rules set elsewhere.
    a.headers.emplace_back("Content-Type", type);
    a.body = text;
    return a;
}

}  // namespace

// The live page draws first from the JSON embedded in it, then asks for /console/live.json every
// second. The busy flag skips a tick while an answer is awaited, so polls of one page do not
// overlap and an older answer cannot replace a newer one. Status 401 leads to the login page,
// other failed statuses leave the last figures standing, and a thrown error shows the message.
// Bars are placed by age: of 30 minutes, index 0 lies at -29 and index 29 at 0. The axis then
// spans 30, niceStep turns 30 / 5 = 6 into 10, and labels stand at -20, -10 and "now".
ConsoleAnswer consoleScript(ConsoleServices&, const ConsoleCall&) {
    // The replay needs its records in rising order of t: the last one gives the length, and the
    // searches for the current record stop at the first later one. Position is interpolated: with
    // x 100 at 2 s and 200 at 4 s, time 2.5 gives 125. State, score and actors come from the last
    // record reached. The trail covers 8 seconds, each point moved left by the distance flown
    // since, so a point at distance 300 is drawn 50 back when the raven is at 350. Pressing Play
    // takes a new starting time, so a pause does not count as time played.
    return asset("text/javascript; charset=utf-8", kScript);
}

ConsoleAnswer consoleStyle(ConsoleServices&, const ConsoleCall&) {
    // Neither the services nor the call is read, in this handler or in the one for the script, so
    // the answer is the same for every request, with or without a session. The login form is
    // styled by this sheet too, so it has to be available before anyone has logged in. For the
    // same reason nothing that depends on the admin, a game or a player may go into these texts;
    // such data reaches the script through the JSON elements and live.json.
    return asset("text/css; charset=utf-8", kStyle);
}

}  // namespace nimbrel::server
