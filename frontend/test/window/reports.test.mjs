// The Reports window in the real window: Download writes the report on show into the test's own
// Downloads folder through the shell, as a page of its own. The print dialog is never opened here.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { pageTitle, reportSlug } from '../../src/report-export.js';
import { realWindowSuite } from '../support/real-window.mjs';
import { frontendRoot } from '../support/static-server.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
const suite = realWindowSuite();

test('Download saves the Article overview into Downloads as a page without buttons', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.click('#moreBtn');
  await win.click('#issuesReportBtn');
  const title = await win.waitFor(() => !document.getElementById('issuesModal').hidden
    && document.querySelector('.rp-layout:not([hidden]) .rp-doc-title')?.textContent, { what: 'the Reports window' });
  await win.click('#reportsDownload');
  const said = await win.waitFor(() => document.getElementById('issuesStatus').textContent || false, { what: 'the saved report' });

  const name = `Vantorel Article overview - ${reportSlug(title)}.html`;
  const file = path.join(win.downloadsDir, name);
  assert.equal(said, `Saved to ${file}`);
  assert.deepEqual(await readdir(win.downloadsDir), [name]);
  const page = await readFile(file, 'utf8');
  assert.match(page, /^<!doctype html>\n<html lang="en">/);
  assert.ok(page.includes(`<title>${pageTitle('Article overview report', title)}</title>`), page.slice(0, 400));
  assert.doesNotMatch(page, /<button|data-noexport/);
  assert.match(page, /<section class="rp-section" id="rp-article-overview-0"/);
});
