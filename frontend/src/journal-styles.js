// The style engine of journal styles: caption labels, reference entries and in-text citations in
// each journal's form, and the plan that sets one record in one style. Whatever cannot be set
// with certainty comes back as null, and the caller leaves it as printed.

export const STYLES = [
  { id: 'vantorel', name: 'Vantorel', note: 'The app’s own reading layout', system: null },
  {
    id: 'apa', name: 'APA 7', note: 'Double spaced, APA heading levels, figure titles above, hanging-indent references',
    system: 'author-date', limit: 20, kept: 19,
  },
  {
    id: 'ama', name: 'AMA 11', note: 'Sans-serif headings, run-in figure labels, numbered references',
    system: 'superscript', limit: 6, kept: 3,
  },
  {
    id: 'vancouver', name: 'Vancouver', note: 'A plain manuscript: bold headings, numbered references',
    system: 'round', limit: 6, kept: 6,
  },
  {
    id: 'ieee', name: 'IEEE', note: 'Small-capital headings, “Fig. 1.” and “TABLE I”, references as [1]',
    system: 'bracket', limit: 6, kept: 1,
  },
  {
    id: 'nature', name: 'Nature', note: 'A bold summary paragraph, “Fig. 1 |” legends, numbered references',
    system: 'superscript', limit: 5, kept: 1,
  },
  {
    id: 'chicago', name: 'Chicago', note: 'A book face, centred headings, hanging-indent references',
    system: 'author-date', limit: 10, kept: 7,
  },
];

// A style by its id (a style itself is taken as it is); unknown ids give the app's own.
export const styleOf = (id) => STYLES.find((s) => s === id || s.id === id) ?? STYLES[0];

const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' ? value.trim() : '');

// --- caption labels ---------------------------------------------------------------------------

const CAPTION_LABEL = /^(?:(fig(?:ure)?\.?)|(table))\s+(\d+)$/i;
const ROMAN = [[10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I']];

function roman(n) {
  let out = '';
  let rest = n;
  for (const [value, letters] of ROMAN) {
    while (rest >= value) {
      out += letters;
      rest -= value;
    }
  }
  return out;
}

export function captionLabel(label, style) {
  const printed = text(label);
  const m = CAPTION_LABEL.exec(printed);
  const id = styleOf(style).id;
  if (id === 'vantorel') return `${printed}.`;
  if (!m) return id === 'apa' ? printed : `${printed}${id === 'nature' ? ' |' : '.'}`;
  const n = Number(m[3]);
  const table = Boolean(m[2]);
  if (id === 'apa') return table ? `Table ${n}` : `Figure ${n}`;
  if (id === 'ieee') return table ? `TABLE ${roman(n)}` : `Fig. ${n}.`;
  if (id === 'nature') return table ? `Table ${n} |` : `Fig. ${n} |`;
  return table ? `Table ${n}.` : `Figure ${n}.`;
}

// --- names ------------------------------------------------------------------------------------

const CAPITALS_ONLY = /^\p{Lu}{1,3}$/u;
const POINT_BEFORE_LETTER = /(?<=\.)(?=\p{L})/u;
const TWO_LOWER = /\p{Ll}{2}/u;

const firstLetter = (part) => (Array.from(part)[0] ?? '').toUpperCase();

// The initials of a given name, one list per part (a hyphenated part gives a group of several).
function initialGroups(given) {
  return text(given).split(/\s+/).flatMap((part) => part.split(POINT_BEFORE_LETTER))
    .map((part) => part.replaceAll('.', '')).filter(Boolean)
    .flatMap((part) => {
      if (part.includes('-')) return [part.split('-').filter(Boolean).map(firstLetter)];
      if (CAPITALS_ONLY.test(part)) return Array.from(part, (letter) => [letter]);
      return [[firstLetter(part)]];
    });
}

export const initialsWithPoints = (given) => initialGroups(given).map((g) => g.map((i) => `${i}.`).join('-')).join(' ');
export const initialsPacked = (given) => initialGroups(given).flat().join('');
const chicagoGiven = (given) => (TWO_LOWER.test(given ?? '') ? text(given) : initialsWithPoints(given));

const joinName = (a, b, between) => [a, b].filter(Boolean).join(between);
const familyFirst = (p) => joinName(text(p.family), initialsWithPoints(p.given), ', ');
const familyPacked = (p) => joinName(text(p.family), initialsPacked(p.given), ' ');
const initialsFirst = (p) => joinName(initialsWithPoints(p.given), text(p.family), ' ');

function persons(value) {
  return list(value).filter((p) => text(p?.family) !== '').map((p) => ({ family: text(p.family), given: text(p.given) }));
}

// The names an entry's list keeps: {names, etAl} or {names, last} (APA's long form), or null.
function authorList(fields, style) {
  const authors = persons(fields.authors);
  const n = authors.length;
  if (fields.etAl) {
    if (style.id === 'apa') return null;
    return n + 1 > style.limit && style.kept <= n ? { names: authors.slice(0, style.kept), etAl: true } : null;
  }
  if (n <= style.limit) return { names: authors };
  if (style.id === 'apa') return { names: authors.slice(0, style.kept), last: authors[n - 1] };
  return { names: authors.slice(0, style.kept), etAl: true };
}

const allButLast = (names, between, lastJoin) => (names.length === 1
  ? names[0]
  : `${names.slice(0, -1).join(between)}${lastJoin}${names.at(-1)}`);

const LIST_TEXT = {
  apa: ({ names, last }) => (last
    ? `${names.map(familyFirst).join(', ')}, … ${familyFirst(last)}`
    : allButLast(names.map(familyFirst), ', ', ', & ')),
  chicago: ({ names, etAl }) => {
    const shown = names.map((p, i) => (i === 0
      ? joinName(p.family, chicagoGiven(p.given), ', ')
      : joinName(chicagoGiven(p.given), p.family, ' ')));
    if (etAl) return `${shown.join(', ')}, et al`;
    return shown.length <= 2 ? shown.join(', and ') : allButLast(shown, ', ', ', and ');
  },
  ama: ({ names, etAl }) => `${names.map(familyPacked).join(', ')}${etAl ? ', et al' : ''}`,
  ieee: ({ names, etAl }) => {
    const shown = names.map(initialsFirst);
    if (etAl) return `${shown[0]} et al.`;
    return shown.length <= 2 ? shown.join(' and ') : allButLast(shown, ', ', ', and ');
  },
  nature: ({ names, etAl }) => (etAl ? `${familyFirst(names[0])} et al.` : allButLast(names.map(familyFirst), ', ', ' & ')),
};
LIST_TEXT.vancouver = LIST_TEXT.ama;

// --- small rules ------------------------------------------------------------------------------

const PAGE_RANGE = /^(\p{L}?)(\d+)\s*[-–—]\s*(\p{L}?)(\d+)$/u;
const DOI_LEAD = /^(?:https?:\/\/(?:dx\.)?doi\.org\/|doi:\s*)/i;
const TRAILING_MARKS = /[.,;:\s]+$/;
const ASKS_OR_EXCLAIMS = /[?!]$/;
const ENDS_SENTENCE = /[?!.]$/;

export function pageRange(pages) {
  const printed = text(pages);
  const m = PAGE_RANGE.exec(printed);
  if (!m) return printed;
  const [, letter, from] = m;
  let to = m[4];
  if (to.length < from.length) {
    const head = from.slice(0, from.length - to.length);
    if (Number(to) <= Number(from.slice(head.length))) return printed;
    to = head + to;
  }
  return `${letter}${from}–${m[3] || letter}${to}`;
}

export const cleanDoi = (doi) => text(doi).replace(DOI_LEAD, '').trim();
const trimMarks = (value) => text(value).replace(TRAILING_MARKS, '');
const cleanTitle = (title) => (ASKS_OR_EXCLAIMS.test(text(title)) ? text(title) : trimMarks(title));
const stop = (before) => (ENDS_SENTENCE.test(before) ? '' : '.');

// --- reference entries ------------------------------------------------------------------------

const KINDS = {
  article: ['container', 'volume', 'issue', 'pages', 'doi', 'url'],
  chapter: ['container', 'editors', 'pages', 'publisher', 'place', 'doi', 'url'],
  book: ['edition', 'publisher', 'place', 'doi', 'url'],
  report: ['edition', 'publisher', 'place', 'doi', 'url'],
  web: ['publisher', 'url', 'doi'],
};
const KIND_BOUND = ['container', 'editors', 'volume', 'issue', 'pages', 'edition', 'publisher', 'place', 'doi', 'url', 'accessed'];

const carries = (fields, name) => (name === 'editors' ? persons(fields.editors).length > 0 : text(fields[name]) !== '');

// The entry's fields cleaned for setting, or null when a style may not set it at all.
function settable(fields) {
  const allowed = KINDS[fields?.kind];
  if (!allowed) return null;
  if (persons(fields.authors).length === 0 && text(fields.group) === '') return null;
  if (KIND_BOUND.some((name) => carries(fields, name) && !allowed.includes(name))) return null;
  const doi = cleanDoi(fields.doi);
  return {
    kind: fields.kind,
    year: `${text(fields.year)}${text(fields.yearSuffix)}`,
    plainYear: text(fields.year),
    title: cleanTitle(fields.title),
    container: trimMarks(fields.container),
    publisher: trimMarks(fields.publisher),
    place: trimMarks(fields.place),
    edition: trimMarks(fields.edition),
    volume: text(fields.volume),
    issue: text(fields.issue),
    pages: text(fields.pages),
    editors: persons(fields.editors),
    doi,
    url: text(fields.url),
    link: doi ? `https://doi.org/${doi}` : text(fields.url),
  };
}

// Segments as they are written: plain text runs merged, italic and bold parts marked.
function writer() {
  const segments = [];
  const put = (value, mark) => {
    if (!value) return;
    const last = segments.at(-1);
    if (!mark && last && !last.i && !last.b) last.text += value;
    else segments.push(mark ? { text: value, [mark]: true } : { text: value });
  };
  return {
    plain: (value) => put(value),
    italic: (value) => put(value, 'i'),
    bold: (value) => put(value, 'b'),
    segments,
    get text() {
      return segments.map((s) => s.text).join('');
    },
  };
}

const edsWord = (editors, many, one) => (editors.length > 1 ? many : one);

function apa(w, f, names) {
  w.plain(`${names}${stop(names)} (${f.year}). `);
  if (f.kind === 'article') {
    w.plain(`${f.title}${stop(f.title)} `);
    w.italic(f.container);
    if (f.volume) {
      w.plain(', ');
      w.italic(f.volume);
    }
    if (f.issue) w.plain(`(${f.issue})`);
    w.plain(`${f.pages ? `, ${pageRange(f.pages)}` : ''}.`);
  } else if (f.kind === 'chapter') {
    w.plain(`${f.title}${stop(f.title)} In `);
    if (f.editors.length > 0) w.plain(`${f.editors.map((p) => joinName(initialsWithPoints(p.given), p.family, ' ')).join(', ')}${edsWord(f.editors, ' (Eds.), ', ' (Ed.), ')}`);
    w.italic(f.container);
    w.plain(f.pages ? ` (pp. ${pageRange(f.pages)}).` : '.');
    if (f.publisher) w.plain(` ${f.publisher}.`);
  } else {
    w.italic(f.title);
    w.plain(f.edition ? ` (${f.edition} ed.).` : stop(f.title));
    if (f.publisher) w.plain(` ${f.publisher}.`);
  }
  if (f.link) w.plain(` ${f.link}`);
}

function chicagoPublisher(w, f) {
  if (f.publisher) w.plain(` ${f.place ? `${f.place}: ` : ''}${f.publisher}.`);
}

function chicago(w, f, names) {
  w.plain(`${names}${stop(names)} ${f.year}. `);
  if (f.kind === 'article' || f.kind === 'chapter') {
    w.plain(`“${f.title}${stop(f.title)}” ${f.kind === 'chapter' ? 'In ' : ''}`);
    w.italic(f.container);
  }
  if (f.kind === 'article') {
    w.plain(`${f.volume ? ` ${f.volume}` : ''}${f.issue ? ` (${f.issue})` : ''}${f.pages ? `: ${pageRange(f.pages)}` : ''}.`);
  } else if (f.kind === 'chapter') {
    const editors = f.editors.map((p) => joinName(chicagoGiven(p.given), p.family, ' '));
    w.plain(`${editors.length > 0 ? `, edited by ${editors.join(' and ')}` : ''}${f.pages ? `, ${pageRange(f.pages)}` : ''}.`);
    chicagoPublisher(w, f);
  } else {
    w.italic(f.title);
    w.plain(`${stop(f.title)}${f.edition ? ` ${f.edition} ed.` : ''}`);
    chicagoPublisher(w, f);
  }
  if (f.link) w.plain(` ${f.link}.`);
}

const amaPages = (pages) => pageRange(pages).replace('–', '-');

// AMA and Vancouver share their shape; Vancouver writes the names of works plain.
function amaVancouver(w, f, names, vancouver) {
  const work = (value) => (vancouver ? w.plain(value) : w.italic(value));
  const container = () => {
    work(f.container);
    w.plain('. ');
  };
  w.plain(`${names}${stop(names)} `);
  if (f.kind === 'article') {
    w.plain(`${f.title}${stop(f.title)} `);
    container();
    const pages = vancouver ? f.pages : amaPages(f.pages);
    const volume = f.volume || f.issue ? `;${f.volume}${f.issue ? `(${f.issue})` : ''}` : '';
    w.plain(`${f.year}${volume}${f.pages ? `:${pages}` : ''}.`);
  } else if (f.kind === 'chapter') {
    w.plain(`${f.title}${stop(f.title)} In: `);
    if (f.editors.length > 0) w.plain(`${f.editors.map(familyPacked).join(', ')}${edsWord(f.editors, ', eds. ', ', ed. ')}`);
    container();
    if (vancouver && f.place) w.plain(`${f.place}: `);
    if (f.publisher) w.plain(`${f.publisher}; `);
    w.plain(f.year);
    if (f.pages) w.plain(vancouver ? `. p. ${f.pages}` : `:${amaPages(f.pages)}`);
    w.plain('.');
  } else {
    work(f.title);
    w.plain(`${stop(f.title)}${f.edition ? ` ${f.edition} ed.` : ''}${vancouver && f.place ? ` ${f.place}:` : ''}`);
    w.plain(`${f.publisher ? ` ${f.publisher}; ` : ' '}${f.year}.`);
  }
  if (f.doi) w.plain(` doi:${f.doi}`);
  else if (f.url) w.plain(vancouver ? ` Available from: ${f.url}` : ` ${f.url}`);
}

const HAS_DASH = /[-–]/;

function ieee(w, f, names) {
  const published = (lead) => (f.publisher ? `${lead}${f.place ? ` ${f.place}:` : ''} ${f.publisher}, ${f.year}` : `, ${f.year}`);
  w.plain(`${names}, `);
  if (f.kind === 'article') {
    w.plain(`“${f.title},” `);
    w.italic(f.container);
    const pages = HAS_DASH.test(f.pages) ? `, pp. ${pageRange(f.pages)}` : `, p. ${f.pages}`;
    w.plain(`${f.volume ? `, vol. ${f.volume}` : ''}${f.issue ? `, no. ${f.issue}` : ''}${f.pages ? pages : ''}, ${f.year}`);
  } else if (f.kind === 'chapter') {
    w.plain(`“${f.title},” in `);
    w.italic(f.container);
    if (f.editors.length > 0) w.plain(`, ${f.editors.map(initialsFirst).join(', ')}${edsWord(f.editors, ', Eds.', ', Ed.')}`);
    w.plain(`${published('')}${f.pages ? `, pp. ${pageRange(f.pages)}` : ''}`);
  } else {
    w.italic(f.title);
    w.plain(`${f.edition ? `, ${f.edition} ed` : ''}${published('.')}`);
  }
  if (f.doi) w.plain(`, doi: ${f.doi}.`);
  else if (f.url) w.plain(`. [Online]. Available: ${f.url}`);
  else w.plain('.');
}

function nature(w, f, names) {
  const published = ` (${[f.publisher, f.year].filter(Boolean).join(', ')}).`;
  w.plain(`${names}${stop(names)} `);
  if (f.kind === 'article') {
    w.plain(`${f.title}${stop(f.title)} `);
    w.italic(f.container);
    if (f.volume) {
      w.plain(' ');
      w.bold(f.volume);
    }
    w.plain(`${f.pages ? `, ${pageRange(f.pages)}` : ''} (${f.year}).`);
  } else if (f.kind === 'chapter') {
    w.plain('in ');
    w.italic(f.container);
    const editors = f.editors.map(familyFirst).join(' & ');
    w.plain(`${editors ? ` (eds ${editors})` : ''}${f.pages ? ` ${pageRange(f.pages)}` : ''}${published}`);
  } else {
    w.italic(f.title);
    w.plain(published);
  }
  if (f.link) w.plain(` ${f.link}`);
}

const FORMATS = {
  apa,
  chicago,
  ama: (w, f, names) => amaVancouver(w, f, names, false),
  vancouver: (w, f, names) => amaVancouver(w, f, names, true),
  ieee,
  nature,
};

export function formatReference(fields, style) {
  const s = styleOf(style);
  const format = FORMATS[s.id];
  const f = format ? settable(fields) : null;
  if (!f) return null;
  const group = persons(fields.authors).length === 0 ? text(fields.group) : '';
  const authors = group ? null : authorList(fields, s);
  if (!group && !authors) return null;
  const w = writer();
  format(w, f, group || LIST_TEXT[s.id](authors));
  return w.segments;
}

// --- in-text citations ------------------------------------------------------------------------

// The name an author-date citation gives: {name, narrative}, or null when it cannot be set.
function inTextName(fields, style) {
  const families = persons(fields?.authors).map((p) => p.family);
  if (families.length === 0) {
    const group = text(fields?.group);
    return group ? { name: group, narrative: group } : null;
  }
  const apaStyle = style.id === 'apa';
  const threshold = apaStyle ? 2 : 3;
  const [a, b, c] = families;
  if (fields.etAl) return families.length >= threshold ? both(`${a} et al.`) : null;
  if (families.length > threshold) return both(`${a} et al.`);
  if (families.length === 1) return both(a);
  if (families.length === 2) return apaStyle ? { name: `${a} & ${b}`, narrative: `${a} and ${b}` } : both(`${a} and ${b}`);
  return both(`${a}, ${b}, and ${c}`);
}

const both = (name) => ({ name, narrative: name });

export function numberList(numbers, style) {
  const sorted = [...new Set(numbers)].sort((x, y) => x - y);
  const runs = [];
  for (const n of sorted) {
    const run = runs.at(-1);
    if (run && n === run[1] + 1) run[1] = n;
    else runs.push([n, n]);
  }
  const ieeeStyle = styleOf(style).id === 'ieee';
  const mark = (n) => (ieeeStyle ? `[${n}]` : `${n}`);
  const dash = styleOf(style).id === 'ama' ? '-' : '–';
  return runs.map(([a, b]) => {
    if (b - a >= 2) return `${mark(a)}${dash}${mark(b)}`;
    if (b === a + 1) return `${mark(a)}${ieeeStyle ? ', ' : ','}${mark(b)}`;
    return mark(a);
  }).join(ieeeStyle ? ', ' : ',');
}

function authorDateCitation(citation, labels, style) {
  const cited = citation.refs.map((n) => labels.get(n));
  if (cited.some((label) => !label)) return null;
  const apaStyle = style.id === 'apa';
  if (citation.form === 'narrative') {
    const names = new Set(cited.map((l) => (apaStyle ? l.narrative : l.name)));
    return names.size === 1 ? { text: `${[...names][0]} (${cited.map((l) => l.year).join(', ')})` } : null;
  }
  const groups = new Map();
  for (const label of cited) {
    if (!groups.has(label.name)) groups.set(label.name, []);
    groups.get(label.name).push(label.year);
  }
  let entries = [...groups];
  if (apaStyle) entries = entries.sort(([x], [y]) => compareText(sortKey(x), sortKey(y)));
  return { text: `(${entries.map(([name, years]) => `${name}${apaStyle ? ',' : ''} ${years.join(', ')}`).join('; ')})` };
}

function numericCitation(citation, numbers, style) {
  const renumbered = citation.refs.map((n) => numbers.get(n));
  if (renumbered.some((n) => n === undefined)) return null;
  const numbersText = numberList(renumbered, style);
  const lead = citation.form === 'narrative' ? text(citation.lead) : '';
  if (style.system === 'superscript') return { text: numbersText, sup: true, lead };
  return { text: style.system === 'round' ? `(${numbersText})` : numbersText, lead };
}

// --- planning ---------------------------------------------------------------------------------

const LEADING_NUMBER = /^\s*(?:\[\d+\]|\(\d+\)|\d+\.?)\s+/;
const BLOCK_KINDS = ['abstract', 'front', 'body'];
const NUMERIC_FORMS = new Set(['bracket', 'number', 'superscript']);

const compareText = (x, y) => (x < y ? -1 : x > y ? 1 : 0);

// The key an author-date list sorts by: lower-case letters and blanks, accents removed.
const sortKey = (value) => String(value ?? '').normalize('NFD').replace(/\p{M}/gu, '').toLowerCase()
  .replace(/[^\p{L} ]/gu, '').trim();

export function blockOrder(block) {
  const [kind, ...numbers] = String(block ?? '').split(':');
  const rank = BLOCK_KINDS.indexOf(kind);
  return [rank < 0 ? BLOCK_KINDS.length : rank, ...numbers.map((n) => Number(n) || 0)];
}

function compareCitations(a, b) {
  const x = blockOrder(a.block);
  const y = blockOrder(b.block);
  for (let i = 0; i < Math.max(x.length, y.length); i += 1) {
    if ((x[i] ?? -1) !== (y[i] ?? -1)) return (x[i] ?? -1) - (y[i] ?? -1);
  }
  return a.start - b.start;
}

export const printedText = (reference) => text(reference?.printed).replace(LEADING_NUMBER, '');

export function sortedCitations(record) {
  return list(record?.article?.citations)
    .filter((c) => c && typeof c.block === 'string' && Number.isInteger(c.start) && Number.isInteger(c.end))
    .map((c) => ({ ...c, refs: list(c.refs).filter(Number.isInteger) }))
    .sort(compareCitations);
}

// Entries of one name and year get the suffixes a, b, … by title unless theirs already tell them apart.
function assignSuffixes(entries, style) {
  const groups = new Map();
  for (const entry of entries) {
    const name = entry.fields && inTextName(entry.fields, style);
    if (!name) continue;
    entry.name = name;
    const key = `${name.name}\u0000${text(entry.fields.year)}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(entry);
  }
  for (const group of groups.values()) {
    const suffixes = group.map((e) => text(e.fields.yearSuffix));
    if (group.length < 2 || (suffixes.every(Boolean) && new Set(suffixes).size === suffixes.length)) continue;
    group.sort((x, y) => compareText(text(x.fields.title), text(y.fields.title)));
    group.forEach((entry, i) => {
      entry.fields = { ...entry.fields, yearSuffix: String.fromCharCode(97 + i) };
    });
  }
}

function authorDatePlan(entries, style) {
  assignSuffixes(entries, style);
  const labels = new Map();
  for (const entry of entries) {
    entry.segments = entry.fields ? formatReference(entry.fields, style) : null;
    if (entry.segments && entry.name) {
      labels.set(entry.number, { ...entry.name, year: `${text(entry.fields.year)}${text(entry.fields.yearSuffix)}` });
    }
  }
  const keyOf = (e) => sortKey(persons(e.fields?.authors)[0]?.family ?? (text(e.fields?.group) || e.printed));
  const yearOf = (e) => `${text(e.fields?.year)}${text(e.fields?.yearSuffix)}`;
  entries.sort((x, y) => compareText(keyOf(x), keyOf(y)) || compareText(yearOf(x), yearOf(y)) || x.number - y.number);
  return (citation) => authorDateCitation(citation, labels, style);
}

function numericPlan(entries, citations, style) {
  const keep = citations.some((c) => NUMERIC_FORMS.has(c.form) && c.refs.length > 0);
  const known = new Set(entries.map((e) => e.number));
  const numbers = new Map();
  if (keep) {
    for (const n of known) numbers.set(n, n);
  } else {
    for (const n of [...citations.flatMap((c) => c.refs), ...entries.map((e) => e.number)]) {
      if (known.has(n) && !numbers.has(n)) numbers.set(n, numbers.size + 1);
    }
  }
  for (const entry of entries) {
    entry.newNumber = numbers.get(entry.number);
    entry.segments = entry.fields ? formatReference(entry.fields, style) : null;
  }
  entries.sort((x, y) => x.newNumber - y.newNumber);
  return (citation) => numericCitation(citation, numbers, style);
}

export function planStyle(record, outcomes, style) {
  const s = styleOf(style);
  const references = list(record?.crosscheck?.references?.references)
    .filter((r) => Number.isInteger(r?.number) && r.number > 0);
  if (!s.system || !references.some((r) => printedText(r) !== '')) return null;
  const fieldsOf = new Map(list(outcomes).filter((o) => o?.fields && typeof o.fields === 'object').map((o) => [o.number, o.fields]));
  const entries = references.map((r) => {
    const printed = printedText(r);
    return { number: r.number, printed, fields: printed ? fieldsOf.get(r.number) ?? null : null, segments: null };
  });
  const citations = sortedCitations(record).filter((c) => c.refs.length > 0);
  const newForm = s.system === 'author-date' ? authorDatePlan(entries, s) : numericPlan(entries, citations, s);
  const planned = citations.map((c) => ({ ...c, to: newForm(c) }));
  return {
    style: s.id,
    system: s.system,
    entries,
    citations: planned,
    counts: {
      refs: entries.length,
      refsSet: entries.filter((e) => e.segments).length,
      cites: planned.length,
      citesSet: planned.filter((c) => c.to).length,
    },
  };
}
