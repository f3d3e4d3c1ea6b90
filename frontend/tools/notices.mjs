// The third-party notices the About view shows, made when the front end is built: the on-device
// models first, then the npm packages the bundle carries and the libraries the executable links,
// each with version, licence and source, then the full licence texts (each once).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const COMMON = '/usr/share/common-licenses';

const MIT_TEXT = `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction,
including without limitation the rights to use, copy, modify, merge, publish, distribute,
sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or
substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT
NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES
OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN
CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.`;

const MODELS = [
  { name: 'Gemma 4 (on-device model)', version: 'gemma4:12b', licence: 'Apache-2.0', source: 'https://ai.google.dev/gemma', text: 'common:Apache-2.0' },
  { name: 'GLM-OCR (table reader)', version: 'glm-ocr', licence: 'MIT', source: 'https://huggingface.co/zai-org', text: 'mit' },
];

const NPM = [
  { name: 'dayjs', licence: 'MIT', source: 'https://github.com/iamkun/dayjs' },
  { name: 'bootstrap-icons', licence: 'MIT', source: 'https://github.com/twbs/icons' },
];

// The libraries the application links, by the Debian package that installs them.
const LIBRARIES = [
  { name: 'libcurl', deb: 'libcurl4', licence: 'curl', source: 'https://curl.se/' },
  { name: 'PCRE2', deb: 'libpcre2-8-0', licence: 'BSD-3-Clause', source: 'https://github.com/PCRE2Project/pcre2' },
  { name: 'ICU', deb: 'libicu72', licence: 'Unicode-3.0 / ICU', source: 'https://icu.unicode.org/' },
  { name: 'nlohmann-json', deb: 'nlohmann-json3-dev', licence: 'MIT', source: 'https://github.com/nlohmann/json' },
  { name: 'fmt', deb: 'libfmt9', licence: 'MIT', source: 'https://github.com/fmtlib/fmt' },
  { name: 'brotli', deb: 'libbrotli1', licence: 'MIT', source: 'https://github.com/google/brotli' },
  { name: 'libpng', deb: 'libpng16-16', licence: 'libpng-2.0', source: 'http://www.libpng.org/pub/png/libpng.html' },
  { name: 'stb', deb: 'libstb-dev', licence: 'MIT / public domain', source: 'https://github.com/nothings/stb' },
  { name: 'OpenSSL', deb: 'libssl3', licence: 'Apache-2.0', source: 'https://www.openssl.org/' },
  { name: 'GTK', deb: 'libgtk-3-0', licence: 'LGPL-2.1+', source: 'https://www.gtk.org/', common: 'LGPL-2.1' },
  { name: 'WebKitGTK', deb: 'libwebkit2gtk-4.1-0', licence: 'LGPL-2.1+ / BSD-2-Clause', source: 'https://webkitgtk.org/', common: 'LGPL-2.1' },
];

const PDFIUM = { name: 'PDFium', licence: 'BSD-3-Clause', source: 'https://pdfium.googlesource.com/pdfium/' };

function readOr(file, fallback) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return fallback;
  }
}

function debVersion(pkg) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', pkg], {
      encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 10_000,
    }).trim() || 'unknown';
  } catch {
    return 'unknown';
  }
}

const line = (e) => `${e.name} ${e.version} — ${e.licence} — ${e.source}`;

// root: the front end's folder (package-lock.json, node_modules); repo: the checkout.
export function noticesText(root, repo = path.resolve(root, '..')) {
  const lock = JSON.parse(readOr(path.join(root, 'package-lock.json'), '{}'));
  const pdfiumVersion = /pdfium_version=(\S+)/.exec(readOr(path.join(repo, 'scripts/setup'), ''))?.[1] ?? 'unknown';
  const npm = NPM.map((p) => ({ ...p, version: lock.packages?.[`node_modules/${p.name}`]?.version ?? 'unknown' }));
  const libs = [...LIBRARIES.map((l) => ({ ...l, version: debVersion(l.deb) })), { ...PDFIUM, version: pdfiumVersion }];

  const texts = new Map();
  const add = (title, text) => {
    if (!texts.has(title)) texts.set(title, text);
  };
  for (const m of MODELS) {
    if (m.text === 'mit') add('MIT License (GLM-OCR)', MIT_TEXT);
    else add('Apache License 2.0', readOr(`${COMMON}/Apache-2.0`, 'see https://www.apache.org/licenses/LICENSE-2.0'));
  }
  for (const p of npm) add(`${p.name} (LICENSE)`, readOr(path.join(root, 'node_modules', p.name, 'LICENSE'), p.licence));
  for (const l of LIBRARIES) {
    add(`${l.name} (Debian copyright file of ${l.deb})`, readOr(`/usr/share/doc/${l.deb}/copyright`, l.licence));
    if (l.common) add(`GNU ${l.common}`, readOr(`${COMMON}/${l.common}`, l.common));
  }
  add('PDFium (LICENSE)', readOr(path.join(repo, 'third_party/pdfium/LICENSE'), PDFIUM.licence));

  return [
    'On-device models', ...MODELS.map(line), '',
    'Packages in the front end', ...npm.map(line), '',
    'Libraries the application links', ...libs.map(line), '',
    ...[...texts].flatMap(([title, text]) => [`==== ${title} ====`, text.trim(), '']),
  ].join('\n');
}

export const noticesModule = (text) => `// Generated by tools/build.mjs: do not edit.\nexport const NOTICES = ${JSON.stringify(text)};\n`;
