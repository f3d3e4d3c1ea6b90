// The formatted article in the real window: the run's citations point into the paragraphs of
// the sheet, by the UTF-16 offsets of the page's strings (the superscript fixture prints an en
// dash inside one citation, before another).
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const fixture = (name) => path.join(frontendRoot, '../tests/fixtures', name);
const suite = realWindowSuite();

// The citations of an analysed manuscript, each with the text at its place on the sheet.
async function placedCitations(file) {
  const { win } = suite;
  const key = await win.openPdf(file);
  await win.analysed(key);
  return win.waitFor((k) => {
    const sheet = document.querySelector('#articleView .article-sheet');
    if (window.__vtShell.state.articleState !== 'ready' || !sheet) return false;
    const { citations = [] } = window.__vtShell.library.getRecord(k).article ?? {};
    return citations.map((c) => ({
      printed: c.text,
      placed: sheet.querySelector(`[data-block="${c.block}"]`)?.textContent.slice(c.start, c.end) ?? null,
      form: c.form,
      refs: c.refs,
    }));
  }, { args: [key], what: `the formatted article of ${path.basename(file)}` });
}

test('every citation of an analysed article is the text at its place in its paragraph', { skip: suite.skip }, async () => {
  const numbered = await placedCitations(fixture('article-2col.pdf'));
  assert.equal(numbered.length, 9, JSON.stringify(numbered));
  assert.ok(numbered.every((c) => c.form === 'bracket' && c.placed === c.printed), JSON.stringify(numbered));
  assert.deepEqual(numbered.find((c) => c.printed === '[2, 3]')?.refs, [2, 3]);

  const raised = await placedCitations(fixture('cite-superscript.pdf'));
  assert.deepEqual(raised.map((c) => c.placed), ['1', '2,3', '4–6', '7']);
  assert.ok(raised.every((c) => c.form === 'superscript' && c.placed === c.printed), JSON.stringify(raised));
});
