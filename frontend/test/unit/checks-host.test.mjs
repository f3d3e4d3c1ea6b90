// The plugin host's pure parts: record validation, the inclusion rules, the stored settings
// and the per-manuscript results.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pluginRegistry } from '../../src/plugin-registry.js';
import { checkPlugin, createPluginRules, validPlugins } from '../../src/plugin-rules.js';
import { ENABLED_KEY, RESULTS_KEY, createPluginSettings, createResultStore } from '../../src/plugin-store.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const fn = () => {};
const base = { id: 'x', label: 'X', facet: 'Research', description: 'Does x.' };

test('checkPlugin messages', () => {
  const cases = [
    [{ ...base, kind: 'feature' }, []],
    [{ kind: 'feature', label: '', id: 7 }, ['id missing', 'label missing', 'facet missing', 'description missing']],
    [{ ...base, kind: 'widget' }, ['kind "widget" is not one of instant, async, feature, tab, lookup']],
    [{ ...base, kind: 3 }, ['kind 3 is not one of instant, async, feature, tab, lookup']],
    [{ ...base, kind: 'instant' }, ['an instant check needs compute(ctx)', 'a check needs render(result, body, helpers), or headOnly with open(result, helpers)']],
    [{ ...base, kind: 'instant', compute: fn, headOnly: true, open: fn }, []],
    [{ ...base, kind: 'async', render: fn }, ['an async check needs run(ctx, opts)']],
    // A guideline container draws as a tile of its place; head-only it must open itself.
    [{ ...base, kind: 'async', run: fn, group: 'guidelines' }, []],
    [{ ...base, kind: 'async', run: fn, group: 'guidelines', headOnly: true }, ['a check needs render(result, body, helpers), or headOnly with open(result, helpers)']],
    [{ ...base, kind: 'tab' }, ['a tab needs tab: <id>']],
    [{ ...base, kind: 'lookup', parent: 'tile-x', under: '' }, ['a look-up needs under', 'a look-up needs sends']],
    [{ ...base, kind: 'feature', summary: 'x', mount: {}, tally: fn }, ['summary must be a function', 'mount must be a function']],
    [{ ...base, kind: 'feature', about: {} }, ['about needs build(body, helpers, result)']],
    [{ ...base, kind: 'feature', group: 'extras' }, ['group "extras" is not a known group']],
  ];
  for (const [record, messages] of cases) assert.deepEqual(checkPlugin(record), messages, JSON.stringify(record));
});

test('an invalid record is left out with its reasons; the registry is valid', () => {
  const errors = [];
  const original = console.error;
  console.error = (text) => errors.push(text);
  try {
    const kept = validPlugins([{ ...base, kind: 'feature' }, { ...base, id: 'bad', kind: 'tab', summary: 1 }]);
    assert.deepEqual(kept.map((p) => p.id), ['x']);
    assert.deepEqual(validPlugins(pluginRegistry), pluginRegistry);
  } finally {
    console.error = original;
  }
  assert.deepEqual(errors, ['check "bad" left out: a tab needs tab: <id>; summary must be a function']);
  assert.deepEqual(pluginRegistry.map((p) => p.id), [
    'counts', 'tile-authors', 'tile-affiliations', 'tile-abstract', 'tile-body', 'tile-references', 'tile-keywords',
    'tile-tables', 'tile-figures', 'openalex-authors', 'ror-affiliations', 'registry-references', 'essential-guidelines',
    'matched-guidelines', 'statistics-guidelines', 'typesetting', 'formatted-article', 'journal-styles', 'toc', 'numbers',
    'similar-publications', 'chat', 'comments', 'questions', 'ai-review', 'feedback-report',
  ]);
});

const rulesOver = (stored) => {
  const storage = memoryStorage({ initial: Object.fromEntries(Object.entries(stored).map(([k, v]) => [k, JSON.stringify(v)])) });
  return createPluginRules(pluginRegistry, createPluginSettings({ storage }));
};

test('inclusion, activity and automatic starts follow the records and the stored maps', () => {
  const rules = rulesOver({
    vt_doriv_plugins_enabled_v1: {
      'tile-authors': false, 'openalex-authors': false, 'formatted-article': false, 'journal-styles': true, chat: false,
    },
    vt_doriv_plugins_autorun_v1: { 'essential-guidelines': true, 'openalex-authors': false, chat: true },
  });
  // [id, included, active, runs by itself]
  const table = [
    ['counts', true, true, false], // any tile still on
    ['tile-authors', false, false, false],
    ['openalex-authors', true, false, true], // runs with its parent, whatever is stored; the parent is off
    ['registry-references', true, true, true],
    ['formatted-article', true, true, false], // always
    ['typesetting', true, true, false], // as the formatted article
    ['journal-styles', true, true, false], // off by default, on as stored
    ['chat', false, false, false], // a tab never runs by itself
    ['essential-guidelines', true, true, true], // manual, but set to run by itself
    ['matched-guidelines', true, true, false], // manual
    ['unknown', false, false, false],
  ];
  for (const [id, included, active, auto] of table) {
    assert.deepEqual([rules.isEnabled(id), rules.isActive(id), rules.isAutoRun(id)], [included, active, auto], id);
  }
  const noTiles = Object.fromEntries(pluginRegistry.filter((p) => p.id.startsWith('tile-')).map((p) => [p.id, false]));
  assert.equal(rulesOver({ vt_doriv_plugins_enabled_v1: noTiles }).isEnabled('counts'), false);
  assert.equal(rulesOver({ vt_doriv_plugins_enabled_v1: [true] }).isEnabled('journal-styles'), false, 'a list reads as defaults');
});

test('tile-display migration', () => {
  const storage = memoryStorage({ initial: { [ENABLED_KEY]: '{"tile-display":false,"tile-tables":true,"chat":false}' } });
  const rules = createPluginRules(pluginRegistry, createPluginSettings({ storage }));
  assert.deepEqual([rules.isEnabled('tile-tables'), rules.isEnabled('tile-figures'), rules.isEnabled('chat')], [true, false, false]);
  assert.deepEqual(JSON.parse(storage.getItem(ENABLED_KEY)), { 'tile-tables': true, chat: false, 'tile-figures': false });
});

test('a refused settings write holds for the page and is logged once', () => {
  const refusing = { getItem: () => null, setItem: () => { throw new DOMException('full', 'QuotaExceededError'); } };
  const failed = [];
  const settings = createPluginSettings({ storage: refusing, onWriteFailed: (key) => failed.push(key) });
  settings.set(ENABLED_KEY, 'chat', false);
  assert.equal(settings.get(ENABLED_KEY, 'chat'), false);
  assert.deepEqual(failed, [ENABLED_KEY]);
  const warnings = [];
  const original = console.warn;
  console.warn = (text) => warnings.push(text);
  try {
    const logging = createPluginSettings({ storage: refusing });
    logging.set(ENABLED_KEY, 'chat', false);
    logging.set(ENABLED_KEY, 'toc', false);
  } finally {
    console.warn = original;
  }
  assert.equal(warnings.length, 1);
});

test('a full quota drops the least recently written manuscripts, never the open one', () => {
  const result = (n) => ({ text: 'x'.repeat(n) });
  const size = (value) => RESULTS_KEY.length + JSON.stringify(value).length;
  const stored = { 'a.pdf:1': { c: result(40) }, 'b.pdf:2': { c: result(40) }, 'c.pdf:3': { c: result(40) } };
  // Room for two manuscripts: writing b again makes a the oldest.
  const storage = memoryStorage({ initial: { [RESULTS_KEY]: JSON.stringify(stored) }, quota: size(stored) + 1 });
  const results = createResultStore({ storage });
  results.put('b.pdf:2', 'c', result(40));
  results.put('d.pdf:4', 'c', result(40));
  assert.deepEqual(Object.keys(JSON.parse(storage.getItem(RESULTS_KEY))), ['c.pdf:3', 'b.pdf:2', 'd.pdf:4']);
  assert.deepEqual(results.get('d.pdf:4', 'c'), result(40));
  assert.equal(results.get('a.pdf:1', 'c'), null);

  // The open manuscript alone is too big: storage stays as it was rather than emptied.
  const before = storage.getItem(RESULTS_KEY);
  results.put('e.pdf:5', 'c', result(400));
  assert.equal(storage.getItem(RESULTS_KEY), before);
  assert.deepEqual(results.get('e.pdf:5', 'c'), result(400), 'the page keeps it meanwhile');
  assert.equal(createResultStore({ storage: memoryStorage({ initial: { [RESULTS_KEY]: '"text"' } }) }).get('a.pdf:1', 'c'), null);
});
