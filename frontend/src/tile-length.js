// The Abstract and Article tiles: words against the limit, and the exact text that was counted,
// the main text split by section.
import { html } from './html.js';
import { countedIn, journalSectionsOf, setCountedIn } from './journal-sections.js';
import { groupNumber, plural } from './limits.js';
import { elementOf } from './results-blocks.js';

const LOOKBACK = 300;
const NUMBER_REACH = 14;
const MARKS = /\s*([/\-–—])\s*/g;
const CLOSERS = /[.?!:;)\]"”’]$/;
const SECTION_NUMBER = /(?:\d{1,2}(?:\.\d+)*\.?|[IVX]{1,5}\.)\s*$/;
const ALNUM = /[\p{L}\p{N}]/u;

const escapeRe = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
export const wordCount = (text) => String(text ?? '').split(/\s+/).filter(Boolean).length;
const wordsText = (n) => `${groupNumber(n)} ${plural(n, 'word')}`;

// A heading label as a pattern: its words joined by any blanks, its dashes and slashes with
// optional blanks around them.
function labelPattern(label) {
  const tight = label.trim().replace(MARKS, '$1');
  return tight.split(/\s+/).map((word) => word.split(/([/\-–—])/).map((part, i) => (i % 2 === 1 ? `\\s*${escapeRe(part)}\\s*` : escapeRe(part))).join('')).join('\\s+');
}

function occurrencesOf(text, pattern, flags) {
  const re = new RegExp(pattern, flags);
  return [...text.matchAll(re)].map((m) => ({ start: m.index, end: m.index + m[0].length }));
}

// Where a heading's occurrence counts as the heading: from its section number when one stands just
// before it, else after empty text, a closing mark or another heading; null when it does not.
function headingStart(text, at, end, enders) {
  if (end < text.length && ALNUM.test(text[end])) return null;
  const near = text.slice(Math.max(0, at - NUMBER_REACH), at);
  const number = SECTION_NUMBER.exec(near);
  if (number) {
    const from = at - number[0].length;
    if (from === 0 || !ALNUM.test(text[from - 1])) return from;
  }
  const before = text.slice(Math.max(0, at - LOOKBACK), at).trim();
  if (before === '' || CLOSERS.test(before)) return at;
  return enders.some((re) => re.test(before)) ? at : null;
}

// The longest chain of occurrences in heading order and in text order.
function longestChain(found) {
  const sorted = [...found].sort((a, b) => a.h - b.h || a.start - b.start);
  const best = sorted.map(() => ({ length: 1, prev: -1 }));
  sorted.forEach((o, i) => {
    for (let j = 0; j < i; j += 1) {
      const p = sorted[j];
      if (p.h < o.h && p.end <= o.start && best[j].length + 1 > best[i].length) best[i] = { length: best[j].length + 1, prev: j };
    }
  });
  let at = best.reduce((top, b, i) => (b.length > best[top].length ? i : top), 0);
  const chain = [];
  while (sorted.length > 0 && at >= 0) {
    chain.push(sorted[at]);
    at = best[at].prev;
  }
  return chain.reverse();
}

const blanksBetween = (text, from, to) => from <= to && text.slice(from, to).trim() === '';

// The body text split into sections by the record's headings: [{name, path, text, words}].
export function splitBySection(text, sections) {
  const body = String(text ?? '');
  const headings = (Array.isArray(sections) ? sections : [])
    .filter((s) => typeof s?.label === 'string' && s.label.trim() !== '' && s.level !== 0)
    .map((s) => ({ label: s.label.trim(), level: Number(s.level) || 1, pattern: labelPattern(s.label) }));
  const enders = headings.map((h) => new RegExp(`(?:${h.pattern})$`));
  const found = headings.flatMap((h, i) => {
    let hits = occurrencesOf(body, h.pattern, 'g');
    if (hits.length === 0) hits = occurrencesOf(body, h.pattern, 'gi');
    return hits.flatMap(({ start, end }) => {
      const from = headingStart(body, start, end, enders);
      return from === null ? [] : [{ h: i, start: from, end }];
    });
  });
  const chain = found.length > 0 ? longestChain(found) : [];
  const taken = new Set(chain.map((o) => o.h));
  const overlaps = (o) => chain.some((c) => o.start < c.end && c.start < o.end);
  const touches = (o) => chain.some((c) => blanksBetween(body, o.end, c.start) || blanksBetween(body, c.end, o.start));
  const extra = found.filter((o) => !taken.has(o.h) && !overlaps(o) && touches(o));
  const chosen = [...chain, ...extra].sort((a, b) => a.start - b.start);
  if (chosen.length === 0) return [{ name: 'Body text', path: [], text: body.trim(), words: wordCount(body) }];

  const out = [];
  const opening = body.slice(0, chosen[0].start).trim();
  if (opening) out.push({ name: 'Opening', path: [], text: opening, words: wordCount(opening) });
  const open = [];
  let from = null;
  chosen.forEach((o, i) => {
    const heading = headings[o.h];
    while (open.length > 0 && open.at(-1).level >= heading.level) open.pop();
    open.push(heading);
    const next = chosen[i + 1]?.start ?? body.length;
    from ??= o.start;
    if (i + 1 < chosen.length && body.slice(o.end, next).trim() === '') return;
    const slice = body.slice(from, next).trim();
    const path = open.map((h) => h.label);
    out.push({ name: path.join(' › '), path, text: slice, words: wordCount(slice) });
    from = null;
  });
  return out;
}

// --- the pane ----------------------------------------------------------------------------------

const prose = (text) => html`<div class="len-text">${String(text).split(/\n{2,}/).map((p) => html`<p>${p}</p>`)}</div>`;

const disclosure = (name, words, text, extraClass = '') => html`<details class="len-sec${extraClass}"><summary><span class="len-name">${name}</span><span class="len-words">${wordsText(words)}</span></summary>${text}</details>`;

function bodyDisclosures(parts) {
  const groups = [];
  for (const part of parts) {
    const head = part.path[0] ?? part.name;
    const last = groups.at(-1);
    if (last && last.head === head && part.path.length > 0) last.parts.push(part);
    else groups.push({ head, parts: [part] });
  }
  return groups.map(({ head, parts: members }) => {
    if (members.length === 1 && members[0].path.length <= 1) return disclosure(members[0].name, members[0].words, prose(members[0].text));
    const total = members.reduce((n, p) => n + p.words, 0);
    return disclosure(head, total, html`<div class="len-nested">${members.map((p) => disclosure(p.path.slice(1).join(' › ') || 'Opening', p.words, prose(p.text)))}</div>`, ' len-group');
  });
}

const WHERE = [['none', 'Not counted'], ['abstract', 'Counted in the abstract'], ['body', 'Counted in the article']];

function chooser(sections) {
  const block = elementOf(html`<section class="jsec-block"><h3 class="jsec-title">Your journal’s sections</h3>
<p class="jsec-lede">This manuscript prints these sections apart from the abstract and the main text, and neither count includes them. Choose where your journal counts each one.</p>
${sections.map((s) => html`<div class="jsec-row"><span class="jsec-name">${s.name}</span><span class="jsec-words">${wordsText(s.words)}</span>
<select class="jsec-choice field" data-section="${s.name}" aria-label="Where your journal counts ${s.name}">${WHERE.map(([value, label]) => html`<option value="${value}" ${countedIn(s.name) === value ? html`selected` : ''}>${label}</option>`)}</select></div>`)}
<p class="jsec-note">Kept on this computer, for every manuscript with a section of that name.</p></section>`);
  for (const select of block.querySelectorAll('select')) {
    select.addEventListener('change', () => setCountedIn(select.dataset.section, select.value));
  }
  return block;
}

function lengthView(key) {
  const isAbstract = key === 'abstract';
  return (ctx) => ({
    build(body) {
      const counts = ctx.counts ?? {};
      const text = String((isAbstract ? counts.abstractText : counts.bodyText) ?? '');
      const own = (counts.journalSections?.[key] ?? []);
      const note = isAbstract ? 'Counts the words of the abstract. The text below is exactly what was counted.'
        : 'Counts the words of the main text. The sections below hold exactly the text that was counted; open one to read it.';
      const content = text.trim() === '' ? html`<p class="len-none">(nothing was captured for this count)</p>`
        : (isAbstract ? prose(text) : bodyDisclosures(splitBySection(text, ctx.sections)));
      const card = elementOf(html`<div class="registry-card is-done au-overview len-card">
<p class="registry-note">${note}${own.length > 0 ? ' Your journal’s sections counted here follow it.' : ''}</p>
${content}${own.map((s) => disclosure(`${s.name} (your journal’s section)`, s.words, prose(s.text), ' jsec-counted'))}</div>`);
      body.append(card);
      const sections = journalSectionsOf(ctx.article, ctx.counts);
      if (sections.length > 0) body.append(chooser(sections));
    },
  });
}

const lengthTile = (key, label, valueKey, description, about) => ({
  key,
  label,
  description,
  tile: (ctx) => ({ value: typeof ctx.counts?.[valueKey] === 'number' ? ctx.counts[valueKey] : null }),
  pane: { title: `${label} — what was counted`, count: () => null, about, view: lengthView(key) },
});

export const abstractTile = lengthTile('abstract', 'Abstract', 'abstractWords', 'The abstract’s words, against the usual limit.',
  'Counts the words of the abstract.');

export const bodyTile = lengthTile('body', 'Article', 'bodyWords',
  'The main text’s words — without references, tables, captions and front matter — against the usual limit.',
  'Counts the words of the main text — without references, tables, captions and front matter.');
