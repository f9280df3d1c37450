// Checks the generated artwork in ../../resources against the rules the
// plug-in relies on:
//   - JUCE's Drawable parser handles a plain SVG 1.1 subset, so only svg,
//     rect, circle and path elements with presentation attributes are used;
//     no text, fonts, styles, references, transforms or filters;
//   - every path uses only the commands that parser understands, with
//     complete argument groups;
//   - each drawing has its fixed view box;
//   - icons are black (#000) only, because the editor recolours them by
//     swapping black and white; backgrounds use only their design's colours;
//   - the typeface is a TrueType variable font the framework can load.
// Exits non-zero with one line per problem.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import opentype from 'opentype.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const dir = path.resolve(here, '..', '..', 'resources');

const ICON = { box: '0 0 900 600', colours: ['#000'] };
const EXPECTED = {
  'murel-bg-white-back.svg': { box: '0 0 300 900', colours: ['#edeade', '#111'] },
  'murel-bg-black-back.svg': { box: '0 0 300 900', colours: ['#111', '#fff'] },
  'murel-bg-white.svg': { box: '0 0 300 900', colours: ['#edeade', '#111'] },
  'murel-bg-black.svg': { box: '0 0 300 900', colours: ['#111', '#fff'] },
  'murel-buymeacoffeen.svg': { box: '0 0 400 400', colours: ['#000'] },
  'murel-ico-dark.svg': ICON,
  'murel-ico-light.svg': ICON,
  'murel-ico-hamb.svg': ICON,
  'murel-ico-x.svg': ICON,
  'murel-ico-tarvo.svg': ICON,
};

const ELEMENTS = new Set(['svg', 'rect', 'circle', 'path']);
const ATTRIBUTES = new Set([
  'xmlns', 'version', 'width', 'height', 'viewBox', 'x', 'y', 'cx', 'cy', 'r', 'd',
  'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin',
]);
// Number of arguments per path command.
const ARITY = { m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0 };

const problems = [];
const fail = (file, msg) => problems.push(`${file}: ${msg}`);

export function checkPathData(d) {
  const tokens = d.match(/[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) ?? [];
  if (tokens.join('').length !== d.replace(/[\s,]/g, '').length) return 'contains characters that are neither commands nor numbers';
  if (!/^[Mm]$/.test(tokens[0] ?? '')) return 'does not start with a move';
  let i = 0;
  while (i < tokens.length) {
    const cmd = tokens[i++];
    const arity = ARITY[cmd.toLowerCase()];
    if (arity === undefined) return `unsupported command "${cmd}"`;
    let count = 0;
    while (i < tokens.length && !/[A-Za-z]/.test(tokens[i])) { i++; count++; }
    if (arity === 0 ? count !== 0 : count === 0 || count % arity !== 0) {
      return `command "${cmd}" has ${count} arguments`;
    }
  }
  return null;
}

function checkSvg(file, want) {
  const text = fs.readFileSync(path.join(dir, file), 'utf8');
  const body = text.replace(/^<\?xml[^>]*\?>\s*/, '');
  const tags = [...body.matchAll(/<\s*(\/?)([A-Za-z][\w:-]*)([^>]*)>/g)];
  if (tags.length === 0) fail(file, 'no elements');
  const colours = new Set();
  for (const [, closing, name, rest] of tags) {
    if (closing) continue;
    if (!ELEMENTS.has(name)) { fail(file, `element <${name}> is not allowed`); continue; }
    const attrs = [...rest.matchAll(/([\w:-]+)\s*=\s*"([^"]*)"/g)];
    for (const [, key, value] of attrs) {
      if (!ATTRIBUTES.has(key)) fail(file, `attribute ${key} on <${name}> is not allowed`);
      if (key === 'fill' || key === 'stroke') {
        if (value !== 'none') colours.add(value.toLowerCase());
      }
      if (key === 'd') {
        const err = checkPathData(value);
        if (err) fail(file, `path ${err}`);
      }
    }
    if (name === 'svg') {
      const vb = attrs.find(([, k]) => k === 'viewBox');
      if (!vb || vb[2] !== want.box) fail(file, `viewBox is "${vb ? vb[2] : ''}", expected "${want.box}"`);
      const [, , w, h] = want.box.split(' ');
      const width = attrs.find(([, k]) => k === 'width');
      const height = attrs.find(([, k]) => k === 'height');
      if (!width || width[2] !== w || !height || height[2] !== h) fail(file, 'width/height differ from the view box');
    }
  }
  for (const c of colours) if (!want.colours.includes(c)) fail(file, `uses colour ${c}`);
  for (const c of want.colours) if (!colours.has(c)) fail(file, `never uses ${c}`);
  if (/<text|font|<style|<use|<defs|transform|filter/i.test(text)) fail(file, 'contains text, fonts, styles, references or transforms');
}

function checkTypeface() {
  const file = 'SpaceGrotesk.ttf';
  const buf = fs.readFileSync(path.join(dir, file));
  if (buf.readUInt32BE(0) !== 0x00010000) { fail(file, 'does not start with the TrueType tag 0x00010000'); return; }
  const font = opentype.parse(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.length));
  const family = font.names.fontFamily?.en ?? '';
  if (!family.startsWith('Space Grotesk')) fail(file, `family is "${family}"`);
  if (font.unitsPerEm !== 1000) fail(file, `units per em ${font.unitsPerEm}`);
  if (font.tables.os2.usWeightClass !== 300) fail(file, `default weight ${font.tables.os2.usWeightClass}, expected Light (300)`);
  const wght = font.tables.fvar?.axes?.find((a) => a.tag === 'wght');
  if (!wght) fail(file, 'has no weight axis');
  else if (wght.defaultValue !== 300) fail(file, `weight axis default ${wght.defaultValue}`);
  // The plug-in's own strings are ASCII (button captions, version line).
  for (let c = 0x20; c < 0x7f; c++) {
    if (font.charToGlyphIndex(String.fromCharCode(c)) === 0) fail(file, `no glyph for U+${c.toString(16).padStart(4, '0')}`);
  }
  if (!fs.existsSync(path.join(dir, 'SpaceGrotesk-OFL.txt'))) fail(file, 'licence text SpaceGrotesk-OFL.txt is missing');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  for (const [file, want] of Object.entries(EXPECTED)) {
    if (!fs.existsSync(path.join(dir, file))) fail(file, 'missing');
    else checkSvg(file, want);
  }
  checkTypeface();
  if (problems.length) {
    for (const p of problems) console.error(p);
    process.exit(1);
  }
  console.log(`checked ${Object.keys(EXPECTED).length} drawings and the typeface: OK`);
}
