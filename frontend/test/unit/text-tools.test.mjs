import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  documentTokens, longestCommonRun, normalise, pageTokens, quoteConfirmed, quoteFragments, runAtLineStart,
  runIsEnough, stripMarkers, verifyQuotes,
} from '../../src/text-tools.js';

test('markers, page labels, typography and accents all normalise away', () => {
  assert.equal(stripMarkers('<<P3 · Methods>>  We  enrolled\n42'), 'We enrolled 42');
  assert.equal(stripMarkers('Page 3/12: The trial'), 'The trial');
  assert.equal(stripMarkers('page 4 begins'), 'begins');
  assert.equal(stripMarkers('The Page 4 stays'), 'The Page 4 stays', 'only a leading label goes');
  const pairs = [
    ['“Room light” ‘delays’ sleep — ﬁrst', '"Room light" \'delays\' sleep - first'],
    ['pre‐test−post ﬃ ﬆ', 'pre-test-post ffi st'],
    ['Café naïve Ångström', 'cafe naive angstrom'],
    ['it went… on... and.. on', 'it went on and on'],
  ];
  for (const [fancy, plain] of pairs) assert.equal(normalise(fancy), normalise(plain), fancy);
  assert.equal(normalise('  <<A · Abstract>> Mixed   CASE—dash '), 'mixed case dash');
});

test('document tokens drop short numbers and read figure and table words as one form', () => {
  assert.deepEqual(documentTokens('Figures 2 and Table 10, tbl 3; figs 12345 (p=0.05)'),
    ['fig', 'and', 'tab', 'tab', 'fig', '12345', 'p']);
  assert.deepEqual(documentTokens('— 12 … 3.5 —'), []);
});

test('page tokens skip number pieces and start a line where the top moves', () => {
  const tokens = pageTokens([
    { text: 'Results were', t: 0.1 },
    { text: 'clear', t: 0.102 },
    { text: '12', t: 0.2 },
    { text: 'and firm', t: 0.12 },
    { text: 'still', t: undefined },
    { text: 'after', t: 0.12 },
  ]);
  assert.deepEqual(tokens.map((t) => [t.word, t.piece, t.lineStart]), [
    ['results', 0, true], ['were', 0, false], ['clear', 1, false], ['and', 3, true], ['firm', 3, false],
    ['still', 4, true], ['after', 5, true],
  ]);
});

test('fragments are cut at ellipses, longest first, and short ones dropped', () => {
  assert.deepEqual(quoteFragments('one two … three four five...six'), [['three', 'four', 'five'], ['one', 'two']]);
  assert.deepEqual(quoteFragments('12.5 … 30 %'), [], 'numbers alone leave no fragment');
  assert.deepEqual(quoteFragments('alone .. a b', 1), [['alone'], ['a', 'b']].sort((a, b) => b.length - a.length));
});

test('the longest common run wins, the first on a tie; the line-start variant moves to a line', () => {
  const doc = ['x', 'a', 'b', 'y', 'a', 'b', 'c', 'a', 'b'];
  assert.deepEqual(longestCommonRun(['a', 'b', 'c'], doc), { start: 4, length: 3 });
  assert.deepEqual(longestCommonRun(['a', 'b'], doc), { start: 1, length: 2 });
  assert.equal(longestCommonRun(['q'], doc), null);
  const starts = doc.map((_, i) => i === 7);
  assert.deepEqual(runAtLineStart(['a', 'b'], doc, starts), { start: 7, length: 2 });
  assert.deepEqual(runAtLineStart(['a', 'b', 'c'], doc, starts), { start: 4, length: 3 }, 'no line start holds it');
  assert.deepEqual(runAtLineStart(['a', 'b'], doc, null), { start: 1, length: 2 });
  const repeated = Array(2000).fill('the');
  assert.deepEqual(longestCommonRun(repeated.slice(0, 50), repeated), { start: 0, length: 50 });
});

test('a run is enough at 8 tokens, or at 4 and 40 % of its fragment', () => {
  for (const [length, of, enough] of [[8, 30, true], [4, 10, true], [4, 11, false], [3, 3, false], [7, 20, false]]) {
    assert.equal(runIsEnough(length, of), enough, `${length} of ${of}`);
  }
});

test('the quote check confirms evidence found as a long enough run', () => {
  const doc = documentTokens('All 42 pupils completed both conditions. Bright light delayed sleep onset by 24 minutes.');
  assert.equal(quoteConfirmed('bright light delayed sleep onset', doc), true);
  assert.equal(quoteConfirmed('pupils completed … light delayed sleep onset by', doc), true);
  assert.equal(quoteConfirmed('dim light advanced melatonin release', doc), false);
  assert.equal(quoteConfirmed('12.5 … 30 %', doc), false, 'no fragment, no confirmation');
  assert.equal(quoteConfirmed('anything at all', []), true, 'a document without tokens confirms');
});

test('quotes stand verbatim or by a long enough run of their words', () => {
  const doc = '<<P1 · Results>> Bright light delayed “sleep onset” by 24 minutes in all pupils at both schools.';
  const quotes = [
    '<<P1 · Results>> delayed "sleep onset" by 24',
    'Bright light delayed “sleep onset” by 24 minutes, said nobody else',
    'in all at by to of the',
    'a b c d e',
    '   ',
    'light delayed sleep onset by 24 minutes but then something quite different happened later on',
  ];
  assert.deepEqual(verifyQuotes(doc, quotes), [
    'delayed "sleep onset" by 24',
    'Bright light delayed “sleep onset” by 24 minutes, said nobody else',
  ]);
  // Five words in the document but under 20 characters.
  assert.deepEqual(verifyQuotes('a bb cc dd ee ff', ['a bb cc dd ee zz']), []);
});
