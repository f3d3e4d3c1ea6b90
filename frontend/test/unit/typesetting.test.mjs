// Formatting applied: the six rules evaluated over a manuscript, and the record's groups.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { citedSources, compute, recordGroups, sourceRecord, typesetting } from '../../src/typesetting.js';

const words = (n) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');

const SECTIONS = [
  { head: 'Introduction', paragraphs: ['One two three four.'] },
  { head: 'Methods', paragraphs: ['Five six seven eight nine.'] },
];

const figure = (number, fields = {}) => ({
  kind: 'figure', number, label: `Figure ${number}`, caption: `Figure ${number}. A plot.`, page: number + 1,
  aspect: 1.4, placement: 'in-context', ...fields,
});
const table = (number, fields = {}) => ({ ...figure(number), kind: 'table', label: `Table ${number}`, caption: ` Table ${number}. Counts. `, ...fields });

const statuses = (result) => result.items.map((i) => [i.id, i.status]);

test('no display items makes every rule na', () => {
  const result = compute({ article: { sections: SECTIONS, displayItems: [] }, crosscheck: { invariants: [] } });
  assert.deepEqual(statuses(result), [
    ['caption-table', 'na'], ['caption-figure', 'na'], ['placement', 'na'], ['plate-recovery', 'na'],
    ['numbering-order', 'na'], ['caption-length', 'na'],
  ]);
  assert.deepEqual([result.total, result.applied, result.forAuthor], [0, [], []]);
  assert.equal(typesetting.headNote(result), null);
  assert.deepEqual(citedSources(result), []);
  assert.deepEqual(result.items.map((i) => i.text), [
    'No tables in this manuscript', 'No figures in this manuscript', 'Every item was already placed in the text',
    'No item needed recovering from a page of its own', 'Nothing to number', 'No captions to measure',
  ]);
});

test('a figure order invariant and a 31-word caption leave two items for the author', () => {
  const long = figure(2, { caption: `  ${words(31)} `, label: 'Figure 2' });
  const article = {
    sections: SECTIONS,
    displayItems: [figure(1), long, table(1, { placement: 'end-of-document' }), figure(3, { artworkInferred: true, caption: '', page: 9 })],
  };
  const crosscheck = { invariants: [{ id: 'figures.order', message: 'Figure 3 is cited before Figure 2' }, { id: 'tables.total', message: 'x' }] };
  const result = compute({ article, crosscheck });
  assert.deepEqual(statuses(result), [
    ['caption-table', 'yes'], ['caption-figure', 'yes'], ['placement', 'yes'], ['plate-recovery', 'yes'],
    ['numbering-order', 'no'], ['caption-length', 'no'],
  ]);
  assert.deepEqual(result.items.slice(0, 4).map((i) => i.text), [
    '1 table caption set above the table', '3 figure captions set below the figure',
    '1 item supplied at the end, placed at first mention', '1 item recovered from a page of its own',
  ]);
  // A jump points at the caption, trimmed, else the label.
  assert.deepEqual(result.items[0].jump, { text: 'Table 1. Counts.', page: 2 });
  assert.deepEqual(result.forAuthor.map((i) => [i.text, i.jump]), [
    ['Figure 3 is cited before Figure 2', { text: 'Figure 1. A plot.', page: 2 }],
    ['Figure 2 caption runs to 31 words', { text: words(31), page: 3 }],
  ]);
  assert.equal(typesetting.headNote(result), '2 for the author');
  assert.deepEqual(typesetting.issues(result), ['Figure 3 is cited before Figure 2', 'Figure 2 caption runs to 31 words']);
  assert.deepEqual(citedSources(result), ['aiaa', 'icmje', 'cmos']);
  const author = recordGroups(result).find((g) => g.title === 'Left to the author');
  assert.deepEqual(author.lines.map((l) => [l.rule, l.author]), [['numbering-order', true], ['caption-length', true]]);
});

test('a 25-word caption is within the limit, and the rules met by the author are looked at', () => {
  const result = compute({ article: { sections: SECTIONS, displayItems: [figure(1, { caption: words(25) })] }, crosscheck: {} });
  assert.deepEqual(result.items.slice(4).map((i) => [i.status, i.text]), [
    ['yes', 'Figures and tables are numbered in the order they are first cited'], ['yes', 'Every caption is within 25 words'],
  ]);
  const lines = recordGroups(result).find((g) => g.title === 'Figures and tables').lines.map((l) => l.text);
  assert.deepEqual(lines.slice(-2), ['Looked at: figures and tables are numbered in the order they are first cited', 'Looked at: every caption is within 25 words']);
});

test('the record: its groups in order, with the log, the front matter and the counts', () => {
  const ctx = {
    article: {
      sections: [...SECTIONS, { head: ' ', paragraphs: [words(2990)] }],
      abstractParagraphs: ['An abstract of six words here.', 'And three more.'],
      frontMatter: [{ head: 'Highlights' }, { head: 'Funding' }],
      displayItems: [figure(1, { aspect: 0.7 }), figure(0, { placement: 'unmentioned', caption: '', label: 'Plate' }), table(1)],
      typesetting: { furnitureLines: 12, boilerplatePages: 1, linesJoined: 1, paragraphs: 1, hyphensHealed: 0, captionLines: 3, cellLines: 0, itemsInContext: 1, legendCaptions: 2 },
    },
    sections: [{ label: 'Introduction', level: 1 }, { label: 'Sub', level: 2 }],
    counts: { bodyWords: 3060, displayItems: 3 },
    crosscheck: {
      authors: { available: true, authors: [{ name: 'A', corresp: true }, { name: 'B' }], affiliations: ['X'] },
      references: { references: [{ number: 1 }] },
    },
  };
  const groups = recordGroups(compute(ctx));
  assert.deepEqual(groups.map((g) => [g.title, g.lines.map((l) => l.text)]), [
    ['Page furniture removed', ['12 lines of page furniture dropped: preprint stamps, licence lines, running heads, page and line numbers', '1 submission-system page skipped whole']],
    ['Text reflowed', ['1 line set as 1 paragraph', '3 caption lines kept out of the prose']],
    ['Front matter set', [
      '2 authors listed under the title with numbered marks against 1 affiliation, the corresponding author marked',
      'Abstract set as its own block (9 words)',
      '2 journal statements kept where the authors put them: Highlights, Funding']],
    ['Structure set', ['2 headings set at 2 levels']],
    ['Figures and tables', [
      '1 item boxed with its caption from the body pages', '2 captions taken from the legend list after the references',
      '1 item the prose never mentions printed as a plate after the body', '1 table caption set above the table',
      '2 figure captions set below the figure', '1 portrait item held to a readable height and centred',
      'Looked at: figures and tables are numbered in the order they are first cited', 'Looked at: every caption is within 25 words']],
    ['References', ['1 entry set as a numbered list from the structured reading']],
    // 3,001 of 3,060 words placed is within max(2, 61), so all count as placed; two of three items are numbered.
    ['Checked against the counts', ['All 3,060 article words placed', '2 of 3 figures and tables placed']],
  ]);
});

test('a manuscript without a typesetting log gets the groups from Front matter set on', () => {
  const ctx = { article: { sections: SECTIONS, abstractParagraphs: ['Short.'] }, counts: { bodyWords: 1000 } };
  const groups = recordGroups(compute(ctx));
  assert.deepEqual(groups.map((g) => g.title), ['Front matter set', 'Structure set', 'Checked against the counts']);
  assert.deepEqual(groups.at(-1).lines.map((l) => l.text), ['11 of 1,000 article words placed — the rest is in the original PDF']);
});

test('a source as a guideline-shaped record', () => {
  const record = sourceRecord('icmje');
  assert.deepEqual([record.id, record.Name, record.LongName], ['ICMJE Recommendations, Preparing for Submission', 'ICMJE Recommendations', 'ICMJE Recommendations, Preparing for Submission']);
  assert.deepEqual(record.Checklist[0].items.map((i) => i.item_id), ['numbering-order']);
  assert.match(record.references.primary.description, /^Number tables consecutively/);
  assert.deepEqual(sourceRecord('aiaa').Checklist[0].items.map((i) => i.item_id), ['caption-table', 'caption-figure', 'placement', 'numbering-order', 'caption-length']);
});
