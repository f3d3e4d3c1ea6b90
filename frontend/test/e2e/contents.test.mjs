// The contents pane on the mock core: live entries and the progress card during a run, the tree
// at its end, and the view's own behaviour on sections given to it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dropFiles, pdfFile, shellPagesSuite, workspacePage } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

function watchContents() {
  window.__seen = { live: [], stages: {} };
  new MutationObserver((records) => {
    // every drawing of the card, even one replaced in the same turn
    for (const node of records.flatMap((r) => [...r.addedNodes])) {
      if (node.classList?.contains('toc-live')) window.__seen.live.push(node.textContent);
      for (const row of node.querySelectorAll?.('.task-row') ?? []) {
        const states = (window.__seen.stages[row.dataset.stage] ??= []);
        if (states.at(-1) !== row.dataset.state) states.push(row.dataset.state);
      }
    }
  }).observe(document.getElementById('workspace'), { childList: true, subtree: true });
}

const tree = (page) => page.evaluate(() => {
  const walk = (list) => [...list.children].map((li) => {
    const item = li.querySelector(':scope > .toc-item');
    const label = item.querySelector('.toc-label').textContent;
    const children = li.querySelector(':scope > .toc-fold > .toc-children');
    return children ? { [label]: walk(children) } : label;
  });
  return walk(document.getElementById('toc'));
});

test('a run: live entries once per label, the stages in order, then the tree with its Title entry', async () => {
  const page = await suite.pages.open();
  await page.evaluate(watchContents);
  await dropFiles(page, [pdfFile('paper.pdf')]);
  await page.waitForFunction(() => window.__vtShell.state.openKey === 'paper.pdf:9' && window.__vtShell.state.analysingKey === null, null, { timeout: 20000 });
  const seen = await page.evaluate(() => window.__seen);
  assert.deepEqual(seen.live, ['Introduction', 'Methods', 'Participants', 'Light conditions', 'Statistical analysis', 'Results', 'Discussion', 'References']);
  // the last stage runs until the run ends and the card gives way to the status line
  assert.deepEqual(seen.stages, {
    render: ['waiting', 'running', 'done'],
    structure: ['waiting', 'running', 'done'],
    authors: ['waiting', 'running', 'done'],
    sections: ['waiting', 'running'],
  });
  assert.deepEqual(await tree(page), ['Title', 'Introduction', { Methods: ['Participants', 'Light conditions', 'Statistical analysis'] }, 'Results', 'Discussion', 'References']);
  assert.match(await page.textContent('#tocStatus'), /^Done · 8 sections$/);

  // folding, and jumping through the locator
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (...args) => window.__located.push(args);
  });
  const methods = page.locator('#toc .toc-item.has-children');
  assert.equal(await methods.getAttribute('aria-expanded'), 'false');
  await methods.click();
  assert.equal(await methods.getAttribute('aria-expanded'), 'true');
  await page.locator('#toc .toc-item', { hasText: 'Participants' }).press('Enter');
  await page.locator('#toc .toc-item', { hasText: 'Title' }).click();
  const located = await page.evaluate(() => window.__located.map(([text, p]) => [text, p]));
  assert.equal(located[0][0], 'Methods');
  assert.equal(located[1][0], 'Participants');
  assert.match(located[2][0], /^Evening light exposure/);
  assert.equal(located[2][1], 1);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the view on given sections: groups, label case, confidence and caption pages; off hides the pane', async () => {
  const page = await workspacePage(suite.pages);
  await page.evaluate(() => {
    const shell = window.__vtShell;
    shell.state.countsText = 'The RCT was run in 2020. Each RCT arm had twenty people.';
    shell.views.contents.setTitle('');
    shell.views.contents.render([
      { label: '1 INTRODUCTION', page: 1 },
      { label: 'RCT OUTCOMES', page: 2, confidence: 0.6 },
      { label: 'Figure 1', page: 2, also: [{ page: 4 }, { page: 5 }] },
      { label: 'Fig. 1', page: 3 },
      { label: 'Table 2', page: 4 },
      { label: 'References', page: 5 },
      { label: 'Appendix A', page: 6, level: 2 },
    ]);
  });
  // a label in capitals is set in sentence case once the text has acronyms
  assert.deepEqual(await tree(page), ['Title', '1 Introduction', 'RCT outcomes', { Figures: ['Figure 1', 'Fig. 1'] }, { Tables: ['Table 2'] }, 'References', 'Appendix A']);
  assert.deepEqual(await page.evaluate(() => {
    const item = (label) => [...document.querySelectorAll('#toc .toc-item')].find((el) => el.textContent === label);
    return {
      low: [item('RCT outcomes').classList.contains('low-conf'), item('RCT outcomes').title],
      also: item('Figure 1').title,
      figures: item('Figures').dataset.page,
      title: item('Title').title,
    };
  }), {
    low: [true, 'Lower confidence — found in 60% of passes'],
    also: 'Page 2; the caption is also printed on pages 4, 5',
    figures: '2',
    title: 'Go to the manuscript title',
  });

  await page.evaluate(() => {
    const { views } = window.__vtShell;
    views.host.isEnabled = (id) => id !== 'toc';
    views.contents.applyVisibility();
  });
  assert.deepEqual(await page.evaluate(() => ({
    pane: document.querySelector('.pane-left').hidden,
    collapsed: document.getElementById('workspace').classList.contains('toc-collapsed'),
    items: document.querySelectorAll('#toc li').length,
  })), { pane: true, collapsed: true, items: 0 });
  await page.close();
});

test('the progress card: an unknown stage changes nothing; step lines show only while the contents are out of sight', async () => {
  const page = await workspacePage(suite.pages);
  const card = () => page.evaluate(() => [...document.querySelectorAll('#tocStatus .task-row')].map((row) => `${row.dataset.stage} ${row.dataset.state}`));
  await page.evaluate(() => {
    document.getElementById('reviewSummary').insertAdjacentHTML('beforeend', '<span id="line" data-step-line data-step-default="All done"></span>');
    const { contents } = window.__vtShell.views;
    contents.startProgress();
    contents.setStage('structure');
  });
  const before = await card();
  assert.deepEqual(before, ['render done', 'structure running', 'authors waiting', 'sections waiting']);
  await page.evaluate(() => window.__vtShell.views.contents.setStage('tables'));
  assert.deepEqual(await card(), before);
  assert.equal(await page.textContent('#line'), 'All done');
  await page.evaluate(() => document.getElementById('workspace').classList.add('toc-collapsed'));
  await page.waitForFunction(() => document.getElementById('line').textContent.startsWith('Reading structure & references · '));
  assert.match(await page.textContent('#line'), /^Reading structure & references · (~\d+s left|finishing…)$/);
  await page.evaluate(() => window.__vtShell.views.contents.finishProgress());
  assert.equal(await page.textContent('#line'), 'All done');
  await page.close();
});
