// The formatted article's own search: a caption, a reference entry, a heading or a passage,
// shown with a highlight of its words and a flash of its block.
import { flashClasses, scrollBehavior } from './motion.js';

const HIT_MS = 2600;
const MIN_WINDOW = 4;
const MIN_SUFFIX = 16;
const NUMBER_REACH = 5;
const BLOCKS = 'p, li, figcaption, figure, blockquote, h1, h2, h3, h4';
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const LETTER = /\p{L}/u;
const DIGIT = /\p{N}/u;
const FIGURE_WORDS = new Set(['fig', 'figs', 'figure', 'figures', 'tab', 'tabs', 'table', 'tables']);
const SKIPPED = '[hidden], .art-table-tabs';

// Lower case one character at a time, so that every character keeps its place.
function lowerChars(value, keep) {
  const out = [];
  const offsets = [];
  let offset = 0;
  for (const c of String(value ?? '')) {
    for (const unit of keep(c) ? c.toLowerCase() : ' ') {
      out.push(unit);
      offsets.push(offset);
    }
    offset += c.length;
  }
  return { chars: out, offsets };
}

// The words of a text: lower case, every run of other characters one blank.
function wordsText(value) {
  const { chars, offsets } = lowerChars(value, (c) => LETTER_OR_DIGIT.test(c));
  let out = '';
  const map = [];
  chars.forEach((c, i) => {
    if (c === ' ' && (out === '' || out.endsWith(' '))) return;
    out += c;
    map.push(offsets[i]);
  });
  if (out.endsWith(' ')) {
    out = out.slice(0, -1);
    map.pop();
  }
  return { text: out, map };
}

const wordsOf = (value) => {
  const { text } = wordsText(value);
  return text === '' ? [] : text.split(' ');
};

// A heading's matching form: without its printed number, lower case, blanks collapsed.
export const headKey = (value) => String(value ?? '').replace(/^[\d.()\s]+/, '').toLowerCase().replace(/\s+/g, ' ').trim();

function textNodes(root, skip) {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (parent?.closest(SKIPPED) || (skip && parent?.closest(skip))) continue;
    nodes.push(node);
  }
  return nodes;
}

// The sheet's words as one string (" w1 w2 … "), with where each node's words begin.
function passageIndex(nodes) {
  let joined = ' ';
  const parts = [];
  for (const node of nodes) {
    const { text, map } = wordsText(node.data);
    if (text === '') continue;
    parts.push({ node, at: joined.length, map });
    joined += `${text} `;
  }
  return { joined, parts };
}

// The node and offset of a character of the joined string (the part holding it).
function pointAt(parts, index, after) {
  let lo = 0;
  let hi = parts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (parts[mid].at <= index) lo = mid;
    else hi = mid - 1;
  }
  const part = parts[lo];
  const offset = part.map[Math.min(index - part.at, part.map.length - 1)];
  if (!after) return { node: part.node, offset };
  const c = part.node.data.codePointAt(offset);
  return { node: part.node, offset: offset + (c > 0xffff ? 2 : 1) };
}

function rangeOf(parts, start, end) {
  const from = pointAt(parts, start, false);
  const to = pointAt(parts, end - 1, true);
  const range = new Range();
  range.setStart(from.node, from.offset);
  range.setEnd(to.node, to.offset);
  return range;
}

function holdsLabelNumber(words, number) {
  const wanted = new RegExp(`^${Number(number)}[\\p{L}]?$`, 'u');
  return words.some((word, i) => FIGURE_WORDS.has(word)
    && words.slice(i + 1, i + 1 + NUMBER_REACH).some((next) => wanted.test(next)));
}

// Per wanted word, the longest run from it that the sheet's words hold somewhere.
function longestRuns(wanted, sheetWords) {
  const where = new Map();
  sheetWords.forEach((word, j) => {
    if (!where.has(word)) where.set(word, []);
    where.get(word).push(j);
  });
  return wanted.map((word, i) => {
    let best = 0;
    for (const j of where.get(word) ?? []) {
      let length = 1;
      while (i + length < wanted.length && sheetWords[j + length] === wanted[i + length]) length += 1;
      best = Math.max(best, length);
      if (i + best === wanted.length) break;
    }
    return best;
  });
}

// [start, end) in the joined string of ' window' followed directly by a digit (a footnote mark).
function beforeDigit(joined, needle) {
  const probe = ` ${needle}`;
  for (let at = joined.indexOf(probe); at >= 0; at = joined.indexOf(probe, at + 1)) {
    if (DIGIT.test(joined[at + probe.length] ?? '')) return [at + 1, at + probe.length];
  }
  return null;
}

function windowMatch(index, wanted, { anchor, label, number }) {
  const { joined } = index;
  const sheetWords = joined.trim().split(' ');
  const runs = longestRuns(wanted, sheetWords);
  const byNumber = Boolean(label) && number !== undefined && number !== null && number !== '';
  for (let length = wanted.length; length >= Math.min(MIN_WINDOW, wanted.length); length -= 1) {
    const starts = anchor === 'end' ? [wanted.length - length] : Array.from({ length: wanted.length - length + 1 }, (_, i) => i);
    for (const start of starts) {
      const words = wanted.slice(start, start + length);
      if (byNumber && !holdsLabelNumber(words, number)) continue;
      const needle = words.join(' ');
      if (runs[start] >= length) {
        const at = joined.indexOf(` ${needle} `) + 1;
        return [at, at + needle.length];
      }
      if (anchor === 'end') {
        const found = beforeDigit(joined, needle);
        if (found) return found;
      }
    }
  }
  return null;
}

// The longest suffix of the wanted letters (at least 16) that the sheet holds exactly once.
function suffixMatch(nodes, value) {
  const sheet = [];
  const points = [];
  for (const node of nodes) {
    const { chars, offsets } = lowerChars(node.data, (c) => LETTER.test(c));
    chars.forEach((c, i) => {
      if (c === ' ') return;
      sheet.push(c);
      points.push({ node, offset: offsets[i] });
    });
  }
  const letters = lowerChars(value, (c) => LETTER.test(c)).chars.filter((c) => c !== ' ').join('');
  const haystack = sheet.join('');
  if (letters.length < MIN_SUFFIX) return null;
  const holds = (k) => haystack.includes(letters.slice(letters.length - k));
  if (!holds(MIN_SUFFIX)) return null;
  // Longer suffixes occur no more often than shorter ones: the longest held one is found by halving.
  let lo = MIN_SUFFIX;
  let hi = letters.length;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (holds(mid)) lo = mid;
    else hi = mid - 1;
  }
  const suffix = letters.slice(letters.length - lo);
  const at = haystack.indexOf(suffix);
  if (haystack.indexOf(suffix, at + 1) >= 0) return null;
  const last = points[at + suffix.length - 1];
  const range = new Range();
  range.setStart(points[at].node, points[at].offset);
  const c = last.node.data.codePointAt(last.offset);
  range.setEnd(last.node, last.offset + (c > 0xffff ? 2 : 1));
  return range;
}

function scrollingAncestor(element) {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const { overflowY } = getComputedStyle(e);
    if ((overflowY === 'auto' || overflowY === 'scroll') && e.scrollHeight > e.clientHeight) return e;
  }
  return null;
}

// A heading, caption or entry: to the top of the view, with a flash.
function showFound(element) {
  element.scrollIntoView({ block: 'start', behavior: scrollBehavior() });
  element.classList.remove('is-passage');
  flashClasses(element, ['art-flash'], HIT_MS);
  return true;
}

const highlights = () => (typeof CSS !== 'undefined' && CSS.highlights && typeof Highlight === 'function' ? CSS.highlights : null);

function showPassage(sheet, range) {
  const start = range.startContainer.parentElement;
  const block = start?.closest(BLOCKS);
  const element = block && sheet.contains(block) ? block : start ?? sheet;
  const registry = highlights();
  if (!registry) return showFound(element);
  const highlight = new Highlight(range);
  registry.set('art-hit', highlight);
  setTimeout(() => {
    if (registry.get('art-hit') === highlight) registry.delete('art-hit');
  }, HIT_MS);
  flashClasses(element, ['art-flash', 'is-passage'], HIT_MS);
  const container = scrollingAncestor(element);
  if (!container) {
    element.scrollIntoView({ block: 'center', behavior: scrollBehavior() });
    return true;
  }
  const view = container.getBoundingClientRect();
  const top = container.scrollTop + range.getBoundingClientRect().top - view.top - view.height / 3;
  container.scrollTo({ top: Math.max(0, top), behavior: scrollBehavior() });
  return true;
}

function searchPassage(sheet, root, value, options, skip) {
  const wanted = wordsOf(value);
  if (wanted.length < 2) return false;
  const nodes = textNodes(root, skip);
  const index = passageIndex(nodes);
  const found = windowMatch(index, wanted, options);
  if (found) return showPassage(sheet, rangeOf(index.parts, found[0], found[1]));
  if (options.anchor !== 'end') return false;
  const range = suffixMatch(nodes, value);
  return range ? showPassage(sheet, range) : false;
}

function startsWith(words, lead) {
  return lead.length > 0 && lead.every((word, i) => words[i] === word);
}

// True when the passage was found in the article and shown. options: {within ("captions",
// "refs", "body"), anchor ("end"), entry (a reference number), label, number}.
export function findInArticle(view, value, options = {}) {
  const sheet = view?.querySelector('.article-sheet');
  const wanted = String(value ?? '');
  if (!sheet || headKey(wanted) === '') return false;
  const { within, entry } = options ?? {};
  if (within === 'captions') {
    const lead = wordsOf(wanted).slice(0, 2);
    const caption = [...sheet.querySelectorAll('figcaption')].find((cap) => startsWith(wordsOf(cap.dataset.label), lead)
      || startsWith(wordsOf(cap.querySelector('.art-cap-text')?.textContent ?? cap.textContent), lead));
    return caption ? showFound(caption) : false;
  }
  if (within === 'refs') {
    const refs = sheet.querySelector('.art-refs');
    const item = Number(entry) > 0 ? refs?.querySelector(`li[data-ref="${Number(entry)}"]`) : null;
    if (item) return showFound(item);
    return refs ? searchPassage(sheet, refs, wanted, options, null) : false;
  }
  if (within !== 'body') {
    const key = headKey(wanted);
    const head = [...sheet.querySelectorAll('h1, h2, h3, h4')].find((h) => headKey(h.textContent) === key);
    if (head) return showFound(head);
  }
  return searchPassage(sheet, sheet, wanted, options, within === 'body' ? '.art-refs' : null);
}
