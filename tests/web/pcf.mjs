// The glyphs of a PCF bitmap font, as X fonts are shipped: what the web page's canvas is held
// against, read from the font itself rather than from the program that drew it.

import fs from 'node:fs';
import zlib from 'node:zlib';

const metricsTable = 4, bitmapsTable = 8, encodingsTable = 32, accelerators = 2, bdfAccelerators = 256;

// The font in a .pcf or .pcf.gz file: glyph(codePoint) gives its rows (an array of cells high,
// each row's pixels as the bits of a number, the leftmost highest), or null where it has none.
export function readPcf(file) {
  let data = fs.readFileSync(file);
  if (data[0] === 0x1F && data[1] === 0x8B) data = zlib.gunzipSync(data);
  if (data.toString('latin1', 0, 4) !== '\x01fcp') throw new Error(`${file} is no PCF font`);
  const tables = new Map();
  for (let i = 0, n = data.readInt32LE(4); i < n; ++i)
    tables.set(data.readInt32LE(8 + 16 * i), data.readInt32LE(20 + 16 * i));
  // Each table begins with its format, which says the byte order of the rest.
  const reader = type => {
    const at = tables.get(type);
    const format = data.readInt32LE(at);
    const big = (format & 4) !== 0;
    return {
      at: at + 4, format,
      i16: off => big ? data.readInt16BE(off) : data.readInt16LE(off),
      u16: off => big ? data.readUInt16BE(off) : data.readUInt16LE(off),
      i32: off => big ? data.readInt32BE(off) : data.readInt32LE(off),
    };
  };
  const m = reader(metricsTable);
  const metrics = [];
  if (m.format & 0x100) {
    for (let i = 0, n = m.i16(m.at), p = m.at + 2; i < n; ++i, p += 5)
      metrics.push({left: data[p] - 0x80, right: data[p + 1] - 0x80, ascent: data[p + 3] - 0x80,
                    descent: data[p + 4] - 0x80});
  } else {
    for (let i = 0, n = m.i32(m.at), p = m.at + 4; i < n; ++i, p += 12)
      metrics.push({left: m.i16(p), right: m.i16(p + 2), ascent: m.i16(p + 6), descent: m.i16(p + 8)});
  }
  const b = reader(bitmapsTable);
  const count = b.i32(b.at);
  const offsets = Array.from({length: count}, (_, i) => b.i32(b.at + 4 + 4 * i));
  const bits = b.at + 4 + 4 * count + 16;
  const pad = 1 << (b.format & 3), highBitFirst = (b.format & 8) !== 0;
  const e = reader(encodingsTable);
  const [min2, max2, min1, max1] = [0, 2, 4, 6].map(k => e.i16(e.at + k));
  const a = reader(tables.has(bdfAccelerators) ? bdfAccelerators : accelerators);
  const fontAscent = a.i32(a.at + 8), height = fontAscent + a.i32(a.at + 12);
  const reversed = byte => parseInt(byte.toString(2).padStart(8, '0').split('').reverse().join(''), 2);
  return {
    height,
    glyph(codePoint) {
      const b1 = codePoint >> 8, b2 = codePoint & 0xFF;
      if (b1 < min1 || b1 > max1 || b2 < min2 || b2 > max2) return null;
      const index = e.u16(e.at + 10 + 2 * ((b1 - min1) * (max2 - min2 + 1) + (b2 - min2)));
      if (index === 0xFFFF) return null;
      const {left, right, ascent, descent} = metrics[index];
      const rowBytes = Math.ceil((right - left) / 8), stride = Math.ceil(rowBytes / pad) * pad;
      const rows = new Array(height).fill(0);
      for (let y = 0; y < ascent + descent; ++y) {
        let value = 0;
        for (let k = 0; k < rowBytes; ++k) {
          const byte = data[bits + offsets[index] + y * stride + k];
          value = value * 256 + (highBitFirst ? byte : reversed(byte));
        }
        const row = fontAscent - ascent + y;
        if (row >= 0 && row < height) rows[row] = Math.floor(value / 2 ** (8 * rowBytes - 8)) >> Math.max(left, 0);
      }
      return rows;
    },
  };
}
