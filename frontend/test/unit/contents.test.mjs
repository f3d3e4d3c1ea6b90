import assert from 'node:assert/strict';
import { test } from 'node:test';
import { acronymSet, buildTree, labelCase, progressRows, stepLineOf } from '../../src/contents.js';

const shape = (entries) => entries.map((e) => (e.children.length ? { [e.label]: shape(e.children) } : e.label));

test('acronym set keeps RCT', () => {
  const text = 'We ran an RCT in two towns.\nThe RCT was small.\nRESULTS AND DISCUSSION\nOutcomes were measured.';
  const set = acronymSet(text);
  assert.deepEqual([...set], ['RCT']);
  assert.equal(labelCase('RCT OUTCOMES', set), 'RCT outcomes');
  assert.equal(labelCase('RESULTS AND DISCUSSION', set), 'Results and discussion');
});

test('the acronym set leaves out what only looks like one', () => {
  const cases = [
    // seen once only
    ['An RCT was run here.', []],
    // also in ordinary case somewhere
    ['An RCT was run. The RCT ended. A Rct too.', []],
    // runs of three or more capitals are shouting, not acronyms
    ['We say ONE TWO THREE here. And ONE TWO THREE again.', []],
    // lines without a lower-case letter are skipped
    ['ABC DEF\nABC DEF', []],
    // a single capital at a sentence start is an ordinary word; inside a sentence it scores
    ['A cat sat. A dog sat.', []],
    ['take type A and type A again', ['A']],
    // words around a hyphenated break are cut pieces, not words
    ['the NA-\nSA probe and the NA-\nSA probe', []],
    ['the NASA probe and the NASA\u0002 probe and NASA too', ['NASA']],
  ];
  for (const [text, expected] of cases) assert.deepEqual([...acronymSet(text)], expected, text);
});

test('label case keeps hyphenated acronym parts and leaves mixed-case labels alone', () => {
  const set = new Set(['COVID', 'RCT']);
  assert.equal(labelCase('COVID-19 AND THE RCT', set), 'COVID-19 and the RCT');
  assert.equal(labelCase('Methods in RCT', set), 'Methods in RCT');
  assert.equal(labelCase('2. STUDY DESIGN', set), '2. Study design');
  assert.equal(labelCase('RCT OUTCOMES', new Set()), 'RCT OUTCOMES');
});

test('1 INTRODUCTION is level 2', () => {
  const tree = buildTree([
    { label: 'Background', page: 1 },
    { label: '1 INTRODUCTION', page: 1 },
    { label: 'Figure 1', page: 2 },
    { label: 'Fig. 1', page: 3 },
    { label: 'figure 1', page: 3 },
    { label: 'Table 2', page: 4 },
    { label: 'Methods', page: 2 },
  ]);
  assert.deepEqual(shape(tree), [{ Background: ['1 INTRODUCTION'] }, { Figures: ['Figure 1', 'Fig. 1'] }, { Tables: ['Table 2'] }, 'Methods']);
  assert.equal(tree[1].page, 2);
  assert.equal(tree[1].synthetic, true);
});

test('the tree: levels, parents and the entries that never take children', () => {
  const cases = [
    // a level-2 section before any level-1 one goes to the root
    [[{ label: 'Study area' }, { label: 'Introduction' }, { label: 'Aims' }], ['Study area', { Introduction: ['Aims'] }]],
    // nothing goes under References, nor under an abstract
    [[{ label: 'Discussion' }, { label: 'References' }, { label: 'Appendix table', level: 2 }], ['Discussion', 'References', 'Appendix table']],
    [[{ label: 'Abstract' }, { label: 'Aims' }], ['Abstract', 'Aims']],
    // levels as given; duplicate siblings and blank labels dropped
    [[{ label: 'Methods', level: 1 }, { label: 'Sample', level: 2 }, { label: '  ' }, { label: 'Power', level: 3 }, { label: 'sample', level: 2 }],
      [{ Methods: [{ Sample: ['Power'] }] }]],
  ];
  for (const [sections, expected] of cases) assert.deepEqual(shape(buildTree(sections)), expected, JSON.stringify(sections));
});

test('progress rows: the running stage shows its fraction and time left; unknown stages do not exist', () => {
  const progress = {
    status: { render: 'done', structure: 'running', authors: 'waiting', sections: 'waiting' },
    started: { structure: 1000 },
    renderPct: 1,
  };
  const at = (ms) => progressRows(progress, ms).find((r) => r.id === 'structure');
  assert.deepEqual({ ...at(4000) }, { id: 'structure', label: 'Reading structure & references', state: 'running', fraction: 3 / 9, left: '~6s left' });
  assert.equal(at(30_000).fraction, 0.95);
  assert.equal(at(30_000).left, 'finishing…');
  assert.equal(stepLineOf(progressRows(progress, 4000)), 'Reading structure & references · ~6s left');
  const rendering = { status: { render: 'running', structure: 'waiting', authors: 'waiting', sections: 'waiting' }, started: { render: 0 }, renderPct: 0.4 };
  assert.deepEqual(progressRows(rendering, 10_000)[0], { id: 'render', label: 'Rendering pages', state: 'running', fraction: 0.4, left: '' });
  assert.equal(stepLineOf(progressRows(rendering, 10_000)), 'Rendering pages…');
});
