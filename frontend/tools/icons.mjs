// Builds the icon table module from the bootstrap-icons package's SVG files.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const SVG = /^\s*<svg\b[^>]*>([\s\S]*)<\/svg>\s*$/;

export async function iconPathsModule(names, iconsDir) {
  const entries = [];
  for (const name of names) {
    const file = path.join(iconsDir, `${name}.svg`);
    const match = SVG.exec(await readFile(file, 'utf8'));
    if (!match) throw new Error(`${file}: not an SVG icon`);
    entries.push(`  ${JSON.stringify(name)}: ${JSON.stringify(match[1].trim())},`);
  }
  return `// Generated from the bootstrap-icons package by tools/icons.mjs.\nexport const ICON_PATHS = {\n${entries.join('\n')}\n};\n`;
}
