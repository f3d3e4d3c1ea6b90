// Pure text tools that decide whether words stand in the manuscript: the matching form of a
// text, its tokens, the token-run quote check (with its line-start variant for the pages) and
// the verbatim-quote check.

const BLOCK_MARKER = /<<[^>]*>>\s*/g;
const PAGE_LABEL = /^\s*page\s+\d+(?:\s*\/\s*\d+)?\s*:?/i;
const ELLIPSIS_RUN = /…+|\.{2,}/g;
const DASHES = /[-\u2010-\u2015\u2212]/g;
const SINGLE_QUOTES = /[‘’‛′]/g;
const DOUBLE_QUOTES = /[“”″]/g;
const LIGATURES = /[\ufb00-\ufb06]/g;
const LIGATURE_TEXT = { '\ufb00': 'ff', '\ufb01': 'fi', '\ufb02': 'fl', '\ufb03': 'ffi', '\ufb04': 'ffl', '\ufb05': 'st', '\ufb06': 'st' };
const MARKS = /[\u0300-\u036f]/g;
const BLANKS = /\s+/g;
const NON_TOKEN = /[^a-z0-9]+/;
const SHORT_NUMBER = /^\d{1,4}$/;
const NUMBER_PIECE = /^\s*\d{1,4}\s*$/;
const FRAGMENT_CUT = /\s*(?:…+|\.{2,})\s*/;
const LINE_STEP = 0.004;
const TOKEN_FORMS = new Map([
  ['figure', 'fig'], ['figures', 'fig'], ['figs', 'fig'],
  ['table', 'tab'], ['tables', 'tab'], ['tbl', 'tab'],
]);

export const collapse = (text) => String(text ?? '').replace(BLANKS, ' ').trim();

export function stripMarkers(text) {
  const unmarked = String(text ?? '').replace(BLOCK_MARKER, ' ');
  return collapse(unmarked.replace(PAGE_LABEL, ' '));
}

export function normalise(text) {
  const plain = stripMarkers(text)
    .replace(ELLIPSIS_RUN, ' ')
    .replace(DASHES, ' ')
    .replace(SINGLE_QUOTES, "'")
    .replace(DOUBLE_QUOTES, '"')
    .replace(LIGATURES, (c) => LIGATURE_TEXT[c])
    .normalize('NFKD')
    .replace(MARKS, '');
  return collapse(plain).toLowerCase();
}

export function documentTokens(text) {
  return normalise(text).split(NON_TOKEN)
    .filter((piece) => piece !== '' && !SHORT_NUMBER.test(piece))
    .map((piece) => TOKEN_FORMS.get(piece) ?? piece);
}

// Tokens of a page's text-layer pieces ({text, t}), each {word, piece, lineStart}.
export function pageTokens(pieces) {
  const tokens = [];
  let previousTop = NaN;
  pieces.forEach((piece, index) => {
    const text = String(piece?.text ?? '');
    if (NUMBER_PIECE.test(text)) return;
    const top = typeof piece?.t === 'number' ? piece.t : NaN;
    // Unknown tops (this one's or the previous one's) start a line.
    const lineStart = !(Math.abs(top - previousTop) <= LINE_STEP);
    previousTop = top;
    documentTokens(text).forEach((word, i) => tokens.push({ word, piece: index, lineStart: lineStart && i === 0 }));
  });
  return tokens;
}

// The evidence's fragments between ellipses, as tokens, those of at least `minimum` tokens,
// longest first.
export function quoteFragments(text, minimum = 2) {
  return String(text ?? '').split(FRAGMENT_CUT)
    .map(documentTokens)
    .filter((tokens) => tokens.length >= minimum)
    .sort((a, b) => b.length - a.length);
}

// The longest run of consecutive tokens the fragment and the document share: {start (in the
// document), length}, the first found on a tie; null when they share none.
export function longestCommonRun(fragment, tokens) {
  const where = new Map();
  tokens.forEach((word, j) => {
    if (!where.has(word)) where.set(word, []);
    where.get(word).push(j);
  });
  let best = null;
  fragment.forEach((word, i) => {
    for (const j of where.get(word) ?? []) {
      // A run that extends one further back is longer: it was counted there.
      if (i > 0 && j > 0 && fragment[i - 1] === tokens[j - 1]) continue;
      let length = 1;
      while (i + length < fragment.length && j + length < tokens.length && fragment[i + length] === tokens[j + length]) length += 1;
      if (!best || length > best.length) best = { start: j, length };
    }
  });
  return best;
}

const startsWithFragment = (fragment, tokens, at, length) => {
  for (let k = 0; k < length; k += 1) if (tokens[at + k] !== fragment[k]) return false;
  return true;
};

// The longest common run, or, when it does not begin a line, the first line start from which
// the fragment's first tokens match for the same length.
export function runAtLineStart(fragment, tokens, lineStarts) {
  const best = longestCommonRun(fragment, tokens);
  if (!best || !lineStarts || lineStarts[best.start]) return best;
  for (let at = 0; at + best.length <= tokens.length; at += 1) {
    if (lineStarts[at] && startsWithFragment(fragment, tokens, at, best.length)) return { start: at, length: best.length };
  }
  return best;
}

export function runIsEnough(length, fragmentLength) {
  return length >= 8 || (length >= 4 && length >= 0.4 * fragmentLength);
}

export function quoteConfirmed(evidence, tokens) {
  if (tokens.length === 0) return true;
  return quoteFragments(evidence).some((fragment) => {
    const run = longestCommonRun(fragment, tokens);
    return run !== null && runIsEnough(run.length, fragment.length);
  });
}

const MIN_RUN_WORDS = 5;
const MIN_RUN_CHARS = 20;
const MIN_RUN_SHARE = 0.6;

// The longest run of consecutive words the document holds, as text.
function longestHeldRun(words, document) {
  let best = '';
  let bestWords = 0;
  for (let i = 0; i + bestWords < words.length; i += 1) {
    let end = i;
    while (end < words.length && document.includes(words.slice(i, end + 1).join(' '))) end += 1;
    if (end - i > bestWords) {
      bestWords = end - i;
      best = words.slice(i, end).join(' ');
    }
  }
  return { words: bestWords, text: best };
}

// The quotes (marker-stripped) that stand in the document, verbatim or nearly so.
export function verifyQuotes(documentText, quotes) {
  const document = normalise(documentText);
  const standing = [];
  for (const quote of quotes ?? []) {
    const stripped = stripMarkers(quote);
    const wanted = normalise(quote);
    if (wanted === '') continue;
    if (document.includes(wanted)) {
      standing.push(stripped);
      continue;
    }
    const words = wanted.split(' ');
    const run = longestHeldRun(words, document);
    if (run.words >= MIN_RUN_WORDS && run.text.length >= MIN_RUN_CHARS && run.words >= MIN_RUN_SHARE * words.length) {
      standing.push(stripped);
    }
  }
  return standing;
}
