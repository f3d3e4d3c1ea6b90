import assert from 'node:assert/strict';
import { test } from 'node:test';
import EASE from '../../src/ease-data.js';

const ITEM_KEYS = ['section', 'item_id', 'item_name', 'item_question', 'item_question_background', 'item_source_quote',
  'item_source_verified', 'item_extraction_instruction', 'item_expected_location', 'item_optional'];

test('the three EASE records hold their 13 sections and 47 items in order', () => {
  assert.deepEqual(EASE.map((r) => [r.id, r.Name]), [
    ['ease_front_matter', 'Abstract page'], ['ease_IMRaD', 'IMRaD structure'], ['ease_declarations', 'Declarations'],
  ]);
  assert.deepEqual(EASE.flatMap((r) => r.Checklist.map((s) => [s.section, s.items.map((i) => i.item_id).join(' ')])), [
    ['Title', 'T1 T2 T3'], ['Authors', 'A2'], ['Abstract', 'AB1 AB2 AB3 AB5 AB4 AB6'], ['Keywords', 'K1 K2 K3 K4'],
    ['Introduction', 'I1 I2 I3 I4'], ['Methods', 'M1 M2 M3 M4 M5'], ['Results', 'R1 R2 R3 R4 R6'],
    ['Discussion', 'D1 D2 D3 D4 D5 D6 D7 D8'], ['Tables, figures and references', 'TF1 TF2 REF1 REF2'],
    ['Acknowledgements', 'ACK_1 ACK_7 ACK_8'], ['Funding', 'ACK_2'], ['Conflicts of interest', 'ACK_5'],
    ['Permissions and prior publication', 'ACK_6 ACK_9'],
  ]);
  const items = EASE.flatMap((r) => r.Checklist.flatMap((s) => s.items.map((i) => [s.section, i])));
  assert.equal(items.length, 47);
  assert.deepEqual(items.filter(([, i]) => i.item_optional).map(([, i]) => i.item_id),
    ['T2', 'T3', 'A2', 'AB6', 'K3', 'K4', 'I4', 'M3', 'M4', 'D6', 'ACK_7', 'ACK_8', 'ACK_6', 'ACK_9']);
  for (const [section, i] of items) {
    assert.deepEqual(Object.keys(i), ITEM_KEYS, i.item_id);
    assert.equal(i.section, section);
    for (const key of ['item_name', 'item_question', 'item_question_background', 'item_extraction_instruction', 'item_expected_location']) {
      assert.ok(typeof i[key] === 'string' && i[key].length > 3, `${i.item_id} ${key}`);
    }
    // Our own wording, checked against nothing: no item claims a verified quote of the guidelines.
    assert.deepEqual([i.item_source_quote, i.item_source_verified], ['', false], i.item_id);
  }
});

test('each record carries its descriptive strings and the EASE page as its only reference', () => {
  for (const r of EASE) {
    for (const key of ['LongName', 'Description', 'Aim', 'Category', 'Subdomain', 'StandardizedTopDomain']) {
      assert.ok(typeof r[key] === 'string' && r[key] !== '', `${r.id} ${key}`);
    }
    assert.deepEqual(Object.keys(r.references), ['primary']);
    assert.match(r.references.primary.url, /^https:\/\/ease\.org\.uk\//);
    for (const absent of ['StudyType', 'Scope', 'Matching']) assert.equal(absent in r, false, `${r.id} ${absent}`);
  }
});
