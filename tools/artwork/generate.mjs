// Generates Murel's embedded artwork (ten SVG drawings) and unpacks the
// embedded typeface into ../../resources.
//
// Everything is derived from numbers in this file and from font files that
// Debian and npm packages provide, so the artwork can be rebuilt byte for byte
// (see README.md). All lettering is turned into outlines here: the plug-in
// parses the SVGs with JUCE's Drawable parser and must never depend on fonts
// being installed on the user's machine.
//
// Usage: node generate.mjs [--svg-only]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import opentype from 'opentype.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(here, '..', '..', 'resources');

// ---------------------------------------------------------------------------
// Fonts used for lettering (Debian packages fonts-dejavu-core and
// fonts-gamaliel). Only their outlines end up in the SVGs.
const FONT_FILES = {
  mono: '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf',
  monoBold: '/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf',
  blackletter: '/usr/share/fonts/truetype/gamaliel/Gamaliel.ttf',
};

// Colours. The backgrounds carry their own colours; icons are black only so
// the editor can swap black and white on a copy to follow the design.
const PAPER = '#edeade';
const INK_DARK = '#111';
const WHITE = '#fff';
const ICON = '#000';

// ---------------------------------------------------------------------------
// Number formatting: at most two decimals, no trailing zeros, keeps files
// small while staying far below a pixel at any window size the plug-in has.
function n(v) {
  const r = Math.round(v * 100) / 100;
  const s = (Object.is(r, -0) ? 0 : r).toFixed(2);
  return s.replace(/\.?0+$/, '') || '0';
}

function loadFont(file) {
  const buf = fs.readFileSync(file);
  return opentype.parse(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.length));
}

// ---------------------------------------------------------------------------
// Lettering.
//
// A caption is placed by fitting the outline bounds of its glyph run, not the
// font's nominal metrics, to a box on the drawing grid; this is what lines it
// up with the controls that the panels place over the artwork.
//
//   fit 'box':    uniform scale so the run's bounds fit inside the box (the
//                 tighter of width and height decides); the run is centred
//                 vertically in the box.
//   fit 'ascent': uniform scale so the run's height above the baseline equals
//                 the box height (or less, if the box also limits the width),
//                 baseline on the box's bottom edge. Used for
//                 the blackletter face, whose capitals carry flourishes below
//                 the baseline that must not shrink the letters.
//   align:        'start' (run's left edge at x0), 'centre' (centred on cx, or
//                 on the box centre), 'end' (run's right edge at x1).
//
// A caption may instead reuse the scale and baseline of another one (`like`)
// so that captions sharing a row also share their size and baseline.

function glyphRun(font, text) {
  // Laid out at 1 unit per font unit; y grows downwards as in SVG.
  const p = font.getPath(text, 0, 0, font.unitsPerEm);
  return { commands: p.commands, bb: p.getBoundingBox() };
}

function placeCaption(font, caption, placed) {
  const run = glyphRun(font, caption.text);
  const { bb } = run;
  const runW = bb.x2 - bb.x1;
  let s;
  let baseline;
  if (caption.like) {
    const ref = placed[caption.like];
    if (!ref) throw new Error(`caption "${caption.text}" refers to unknown "${caption.like}"`);
    s = ref.scale;
    baseline = ref.baseline;
  } else if (caption.fit === 'ascent') {
    s = (caption.y1 - caption.y0) / -bb.y1;
    if (caption.x0 !== undefined && caption.x1 !== undefined) s = Math.min(s, (caption.x1 - caption.x0) / runW);
    baseline = caption.y1;
  } else {
    const sy = (caption.y1 - caption.y0) / (bb.y2 - bb.y1);
    const sx = caption.x0 !== undefined && caption.x1 !== undefined ? (caption.x1 - caption.x0) / runW : Infinity;
    s = Math.min(sx, sy);
    const midY = (caption.y0 + caption.y1) / 2;
    baseline = midY - s * (bb.y1 + bb.y2) / 2;
  }
  let left;
  switch (caption.align) {
    case 'start': left = caption.x0; break;
    case 'end': left = caption.x1 - s * runW; break;
    case 'centre': {
      const cx = caption.cx ?? (caption.x0 + caption.x1) / 2;
      left = cx - s * runW / 2;
      break;
    }
    default: throw new Error(`bad align ${caption.align}`);
  }
  const dx = left - s * bb.x1;
  const d = transformCommands(run.commands, s, dx, baseline);
  const result = {
    d, scale: s, baseline,
    bounds: { x0: left, x1: left + s * runW, y0: baseline + s * bb.y1, y1: baseline + s * bb.y2 },
  };
  if (caption.id) placed[caption.id] = result;
  return result;
}

// Scales and moves glyph outlines onto the drawing grid. Points are first
// rounded to the 0.01 grid and then written relative to the previous point
// (m, l, q, c, z), which roughly halves the size of the lettering while
// keeping every absolute position exactly on the rounded grid.
function transformCommands(cmds, s, dx, dy) {
  const grid = (v) => Math.round(v * 100);
  let cx = 0; let cy = 0; // current point, in hundredths
  let sx = 0; let sy = 0; // start of the current sub-path
  let out = '';
  const rel = (x, y) => {
    const gx = grid(dx + s * x);
    const gy = grid(dy + s * y);
    return [gx, gy, `${n((gx - cx) / 100)} ${n((gy - cy) / 100)}`];
  };
  for (const c of cmds) {
    let parts;
    switch (c.type) {
      case 'M':
        parts = [rel(c.x, c.y)];
        // The caption's first move is absolute: captions are concatenated
        // into one path, so the pen's position before it is not ours.
        if (out === '') { parts[0][2] = `${n(parts[0][0] / 100)} ${n(parts[0][1] / 100)}`; out += 'M'; } else out += 'm';
        break;
      case 'L': parts = [rel(c.x, c.y)]; out += 'l'; break;
      case 'Q': parts = [rel(c.x1, c.y1), rel(c.x, c.y)]; out += 'q'; break;
      case 'C': parts = [rel(c.x1, c.y1), rel(c.x2, c.y2), rel(c.x, c.y)]; out += 'c'; break;
      case 'Z': out += 'z'; cx = sx; cy = sy; continue;
      default: throw new Error(`unexpected path command ${c.type}`);
    }
    out += parts.map((p) => p[2]).join(' ');
    const end = parts[parts.length - 1];
    cx = end[0]; cy = end[1];
    if (c.type === 'M') { sx = cx; sy = cy; }
  }
  // Negative numbers separate themselves; drop the space before them.
  return out.replace(/ -/g, '-');
}

// ---------------------------------------------------------------------------
// SVG helpers.

function svgDoc(w, h, body) {
  return `<?xml version="1.0" encoding="UTF-8"?>\n`
    + `<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">\n`
    + body.map((l) => `  ${l}\n`).join('')
    + `</svg>\n`;
}

const pathEl = (d, attrs) => `<path ${attrs} d="${d}"/>`;

// Closed polygon as path data.
function poly(points) {
  return points.map(([x, y], i) => `${i ? 'L' : 'M'}${n(x)} ${n(y)}`).join('') + 'Z';
}

// Signed area (positive = clockwise on screen, where y grows downwards).
function signedArea(points) {
  let a = 0;
  for (let i = 0; i < points.length; i++) {
    const [x0, y0] = points[i];
    const [x1, y1] = points[(i + 1) % points.length];
    a += x0 * y1 - x1 * y0;
  }
  return a / 2;
}

// Offsets every edge of a simple polygon by t towards its inside and
// intersects neighbouring offset edges (mitred corners).
function inset(points, t) {
  const cw = signedArea(points) > 0;
  const m = points.length;
  const lines = [];
  for (let i = 0; i < m; i++) {
    const [x0, y0] = points[i];
    const [x1, y1] = points[(i + 1) % m];
    const len = Math.hypot(x1 - x0, y1 - y0);
    // Inward normal: to the right of the edge direction for a clockwise
    // (screen) polygon, to the left otherwise.
    let nx = -(y1 - y0) / len;
    let ny = (x1 - x0) / len;
    if (!cw) { nx = -nx; ny = -ny; }
    lines.push({ px: x0 + nx * t, py: y0 + ny * t, dx: x1 - x0, dy: y1 - y0 });
  }
  const res = [];
  for (let i = 0; i < m; i++) {
    const a = lines[(i - 1 + m) % m];
    const b = lines[i];
    const den = a.dx * b.dy - a.dy * b.dx;
    const u = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / den;
    res.push([a.px + u * a.dx, a.py + u * a.dy]);
  }
  return res;
}

// An outlined shape as a filled ring: the outer contour and its inset copy
// wound the opposite way, so it shows a hole under either fill rule.
function ring(points, t) {
  const inner = inset(points, t).reverse();
  return poly(points) + poly(inner);
}

// A straight stroke of width w from a to b with butt ends, as a filled quad.
// Quads made by this function all wind the same way, so overlapping ones
// merge under the default non-zero fill rule.
function bar([ax, ay], [bx, by], w) {
  const len = Math.hypot(bx - ax, by - ay);
  const nx = (-(by - ay) / len) * (w / 2);
  const ny = ((bx - ax) / len) * (w / 2);
  const q = [[ax + nx, ay + ny], [bx + nx, by + ny], [bx - nx, by - ny], [ax - nx, ay - ny]];
  return poly(signedArea(q) > 0 ? q : q.reverse());
}

// ---------------------------------------------------------------------------
// Settings page backgrounds (300 x 900). The grid matches the settings
// panel's layout: slider rows at 212.5 and 337.5, track from 50 to 250,
// buttons at 425, maker button at 118.75..181.25 x 625..718.75.

const SETTINGS_CAPTIONS = [
  { face: 'monoBold', text: 'STARTUP PREFERENCES', fit: 'box', align: 'centre', x0: 70.9, x1: 228.9, y0: 139.8, y1: 150.3 },
  { face: 'mono', text: 'WINDOW SIZE', fit: 'box', align: 'centre', cx: 150, y0: 192.8, y1: 200.2 },
  // The row under the size slider takes its size from the centred caption,
  // whose horizontal extent is the tightest constraint; its neighbours share
  // that size and baseline and hang from the track's two ends.
  { id: 'sizeRow', face: 'mono', text: '100% (default)', fit: 'box', align: 'centre', x0: 108.9, x1: 190.8, y0: 247.9, y1: 258.4 },
  { face: 'mono', text: '50%', like: 'sizeRow', align: 'start', x0: 50.8 },
  { face: 'mono', text: '200%', like: 'sizeRow', align: 'end', x1: 249.7 },
  { face: 'mono', text: 'DESIGN MODE', fit: 'box', align: 'centre', cx: 150, y0: 317.8, y1: 325.2 },
  { id: 'designRow', face: 'mono', text: 'Light (default)', fit: 'box', align: 'start', x0: 50.8, y0: 374.0, y1: 383.4 },
  { face: 'mono', text: 'Dark', like: 'designRow', align: 'end', x1: 249.6 },
  { face: 'monoBold', text: 'BUYMEACOFFEEN', fit: 'box', align: 'centre', x0: 96.5, x1: 203.8, y0: 589.8, y1: 600.3 },
];

function settingsBackground(fonts, paper, ink) {
  const placed = {};
  const d = SETTINGS_CAPTIONS.map((c) => placeCaption(fonts[c.face], c, placed).d).join('');
  return svgDoc(300, 900, [
    `<rect x="0" y="0" width="300" height="900" fill="${paper}"/>`,
    pathEl(d, `fill="${ink}"`),
  ]);
}

// ---------------------------------------------------------------------------
// Motor page backgrounds (300 x 900): the signal-flow diagram under the
// meters (x 100..200, y 150..450) and the three knobs (centred on x 150 at
// y 550, 675 and 800).

// Line work, drawn with width 1 and round caps/joins.
const FLOW_LINES = [
  // Input terminal down, round the left side, into the spine, on to the output.
  'M150 99.5V125H50V475H150V874',
  // Second source: right, down the right side, back towards the spine,
  // stopping 12.5 short of it (an open gap).
  'M225 177.27H250V475H162.5',
  // Branches to the three controls.
  'M150 550H50', 'M150 675H50', 'M150 800H50',
];

// Terminals: 2 x 2 squares centred on the line ends.
const TERMINALS = [[150, 99.5], [150, 874], [225, 177.27], [162.5, 475], [50, 550], [50, 675], [50, 800]];

// Captions: boxes give the run's extent; the blackletter face keeps the box
// as its height above the baseline (see placeCaption).
const MOTOR_CAPTIONS = [
  { text: 'in', align: 'start', x0: 157.0, x1: 164.1, y0: 99.9, y1: 104.9 },
  { text: 'out', align: 'start', x0: 156.6, x1: 168.4, y0: 869.6, y1: 874.1 },
  { text: '0', align: 'start', x0: 225.4, x1: 228.8, y0: 166.0, y1: 171.1 },
  { text: 'FRONTIER', align: 'start', x0: 50.6, y0: 538.7, y1: 543.8 },
  { text: 'DEVIANCE', align: 'start', x0: 50.6, y0: 663.7, y1: 668.8 },
  { text: 'DISSOLVE', align: 'start', x0: 50.6, y0: 788.7, y1: 793.8 },
];

function motorBackground(font, fit, paper, ink) {
  const placed = {};
  const letters = MOTOR_CAPTIONS.map((c) => placeCaption(font, { ...c, fit }, placed).d).join('');
  const terminals = TERMINALS.map(([x, y]) => `M${n(x - 1)} ${n(y - 1)}h2v2h-2z`).join('');
  return svgDoc(300, 900, [
    `<rect x="0" y="0" width="300" height="900" fill="${paper}"/>`,
    pathEl(FLOW_LINES.join(''), `fill="none" stroke="${ink}" stroke-width="1" stroke-linecap="round" stroke-linejoin="round"`),
    pathEl(terminals, `fill="${ink}"`),
    pathEl(letters, `fill="${ink}"`),
  ]);
}

// ---------------------------------------------------------------------------
// Icons: black on a transparent 900 x 600 box, centred on (450, 300).

const fill = `fill="${ICON}"`;

function iconDark() {
  return svgDoc(900, 600, [`<circle cx="450" cy="300" r="50" ${fill}/>`]);
}

function iconLight() {
  const w = 12.5;
  const rays = [
    bar([450, 150], [450, 450], w),
    bar([300, 300], [600, 300], w),
    bar([343.9, 193.9], [556.1, 406.1], w),
    bar([343.9, 406.1], [556.1, 193.9], w),
  ].join('');
  return svgDoc(900, 600, [`<circle cx="450" cy="300" r="56.2" ${fill}/>`, pathEl(rays, fill)]);
}

function iconMenu() {
  const d = [212.5, 300, 387.5].map((y) => bar([350, y], [550, y], 25)).join('');
  return svgDoc(900, 600, [pathEl(d, fill)]);
}

function iconClose() {
  const d = bar([350, 387.5], [550, 212.5], 25) + bar([350, 212.5], [550, 387.5], 25);
  return svgDoc(900, 600, [pathEl(d, fill)]);
}

// The maker's mark: one period of a wave drawn as a thick ribbon of two
// half-circle bowls (centre-line radius 112.5, ribbon width 75), which spans
// exactly x 187.5..712.5 and y 150..450. Built from arcs only, so it stays
// a handful of bytes and scales cleanly.
function iconLogo() {
  const d = 'M187.5 300A150 150 0 0 1 487.5 300A75 75 0 0 0 637.5 300'
    + 'L712.5 300A150 150 0 0 1 412.5 300A75 75 0 0 0 262.5 300Z';
  return svgDoc(900, 600, [pathEl(d, fill)]);
}

// Donation icon (400 x 400): a takeaway cup in outline, x 118..282,
// y 75..325, with a Latin cross on its body (x 173..227, y 204..290).
function iconCup() {
  const t = 10; // outline weight of the cup
  const brimTop = 100;
  const brimBottom = 130;
  // Lid: a low trapezoid sitting on the brim. Its outline reaches t into the
  // brim so the two share one edge instead of doubling it.
  const lid = ring([[152, 75], [248, 75], [266, brimTop + t], [134, brimTop + t]], t);
  // Brim band: the widest part of the cup.
  const brim = ring([[118, brimTop], [282, brimTop], [282, brimBottom], [118, brimBottom]], t);
  // Body: tapers from the brim towards the base; shares its top edge with
  // the brim band in the same way as the lid.
  const bodyTop = brimBottom - t;
  const body = ring([[128, bodyTop], [272, bodyTop], [250, 325], [150, 325]], t);

  // Liquid line: a wave of four shallow arcs across the upper body, as a
  // ribbon of concentric arcs. The ends run into the body's side walls.
  const waveY = 162;
  const xAt = (y, a, b) => a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]);
  const xl = xAt(waveY, [128, bodyTop], [150, 325]) + t / 2;
  const xr = xAt(waveY, [272, bodyTop], [250, 325]) - t / 2;
  const wave = waveRibbon(xl, xr, waveY, 4, 6, 7);

  // Latin cross, outlined: arms 22 wide, crossbar a third of the way down.
  const cross = ring([
    [189, 204], [211, 204], [211, 222], [227, 222], [227, 244], [211, 244],
    [211, 290], [189, 290], [189, 244], [173, 244], [173, 222], [189, 222],
  ], 6);

  return svgDoc(400, 400, [lid, brim, body, wave, cross].map((d) => pathEl(d, fill)));
}

// A wavy line from (x0, y) to (x1, y) made of `count` circular arcs of equal
// chord and sag, alternating up and down, as a ribbon of width w. Successive
// arcs meet tangentially, so the offset edges of neighbouring arcs (one
// radius grown, the other shrunk) meet exactly on the shared normal.
function waveRibbon(x0, x1, y, count, sag, w) {
  const c = (x1 - x0) / count;
  const r = (c * c / 4 + sag * sag) / (2 * sag);
  const h = w / 2;
  const halfAngle = Math.asin(c / 2 / r);
  // Per arc: centre below (bulging up) for even arcs, above for odd ones.
  const arcs = [];
  for (let i = 0; i < count; i++) {
    const up = i % 2 === 0;
    const cx = x0 + c * (i + 0.5);
    const cy = up ? y - sag + r : y + sag - r;
    arcs.push({ cx, cy, up });
  }
  // Point on arc i at angle offset `a` from its apex, at radius rr.
  const pt = (arc, a, rr) => {
    const dir = arc.up ? -1 : 1;
    return [arc.cx + rr * Math.sin(a), arc.cy + dir * rr * Math.cos(a)];
  };
  // Upper edge, left to right: for an upward bowl the upper edge is the
  // outer radius, for a downward bowl the inner one.
  let d = '';
  const start = pt(arcs[0], -halfAngle, r + h);
  d += `M${n(start[0])} ${n(start[1])}`;
  for (const arc of arcs) {
    const rr = arc.up ? r + h : r - h;
    const e = pt(arc, halfAngle, rr);
    d += `A${n(rr)} ${n(rr)} 0 0 ${arc.up ? 1 : 0} ${n(e[0])} ${n(e[1])}`;
  }
  // Lower edge, right to left.
  const last = arcs[arcs.length - 1];
  const lr = last.up ? r - h : r + h;
  const e0 = pt(last, halfAngle, lr);
  d += `L${n(e0[0])} ${n(e0[1])}`;
  for (let i = arcs.length - 1; i >= 0; i--) {
    const arc = arcs[i];
    const rr = arc.up ? r - h : r + h;
    const e = pt(arc, -halfAngle, rr);
    d += `A${n(rr)} ${n(rr)} 0 0 ${arc.up ? 0 : 1} ${n(e[0])} ${n(e[1])}`;
  }
  return d + 'Z';
}

// ---------------------------------------------------------------------------
// Embedded typeface: Space Grotesk (SIL OFL 1.1), the variable Latin build
// from the pinned npm package, unpacked from WOFF2 to TrueType because JUCE
// (FreeType on Linux, the system rasterisers elsewhere) loads plain sfnt data.

function unpackTypeface() {
  const pkg = path.join(here, 'node_modules', '@fontsource-variable', 'space-grotesk');
  const woff2 = path.join(pkg, 'files', 'space-grotesk-latin-wght-normal.woff2');
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'murel-font-'));
  try {
    const src = path.join(tmp, 'SpaceGrotesk.woff2');
    fs.copyFileSync(woff2, src);
    execFileSync('woff2_decompress', [src], { stdio: ['ignore', 'ignore', 'inherit'] });
    const ttf = fs.readFileSync(path.join(tmp, 'SpaceGrotesk.ttf'));
    if (ttf.readUInt32BE(0) !== 0x00010000) throw new Error('unpacked font is not TrueType');
    fs.writeFileSync(path.join(outDir, 'SpaceGrotesk.ttf'), ttf);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  fs.copyFileSync(path.join(pkg, 'LICENSE'), path.join(outDir, 'SpaceGrotesk-OFL.txt'));
}

// ---------------------------------------------------------------------------

function main() {
  const svgOnly = process.argv.includes('--svg-only');
  fs.mkdirSync(outDir, { recursive: true });
  const fonts = Object.fromEntries(Object.entries(FONT_FILES).map(([k, f]) => [k, loadFont(f)]));

  const files = {
    'murel-bg-white-back.svg': settingsBackground(fonts, PAPER, INK_DARK),
    'murel-bg-black-back.svg': settingsBackground(fonts, INK_DARK, WHITE),
    'murel-bg-white.svg': motorBackground(fonts.mono, 'box', PAPER, INK_DARK),
    'murel-bg-black.svg': motorBackground(fonts.blackletter, 'ascent', INK_DARK, WHITE),
    'murel-ico-dark.svg': iconDark(),
    'murel-ico-light.svg': iconLight(),
    'murel-ico-hamb.svg': iconMenu(),
    'murel-ico-x.svg': iconClose(),
    'murel-ico-tarvo.svg': iconLogo(),
    'murel-buymeacoffeen.svg': iconCup(),
  };
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(outDir, name), text);
    console.log(`${name.padEnd(26)} ${String(Buffer.byteLength(text)).padStart(6)} bytes`);
  }
  if (!svgOnly) {
    unpackTypeface();
    console.log(`SpaceGrotesk.ttf           ${String(fs.statSync(path.join(outDir, 'SpaceGrotesk.ttf')).size).padStart(6)} bytes`);
  }
}

main();
