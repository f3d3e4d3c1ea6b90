// The Questions place: the reader's reviewer question sets, written once and answered for each
// manuscript; a new set starts blank or from a journal-informed template, and an open set
// offers its AI check beside the reader's own answers.
import { growAll, growField, notSavedNotice } from './comment-fields.js';
import { ANSWERS_KEY } from './forget-registry.js';
import { DEFAULT_SECTION, FORMS_KEY } from './comment-stores.js';
import { confirmDialog } from './confirm-dialog.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { QUESTION_TEMPLATES, shortName, templateCopy } from './question-templates.js';
import { elementOf } from './results-blocks.js';

const HINTS = {
  blank: 'Write the questions you ask of every manuscript you review. Give the set a name, then a question per line; a section (optional) groups the questions under it.',
  copy: 'A copy for you to make your own: rename it, change or remove questions, add your own, then Save.',
  edit: '',
};
const STEPS = [
  ['Write your questions once', 'The ones you ask of every manuscript, grouped by section if you like.'],
  ['Answer them for each manuscript', 'Answers save as you type, and stay with the manuscript.'],
  ['Use the answers', 'They go into the Comments report, and the AI review can answer your set too.'],
];
const questionsNoun = (n) => `${n} ${n === 1 ? 'question' : 'questions'}`;

// Consecutive items of one section, each with its index in the set.
function sectionRuns(items) {
  const runs = [];
  items.forEach((item, index) => {
    const section = item.section || DEFAULT_SECTION;
    if (runs.at(-1)?.section !== section) runs.push({ section, items: [] });
    runs.at(-1).items.push({ ...item, index });
  });
  return runs;
}

export function createQuestionSets({ els, stores, checks, getPdfKey, aiAvailable }) {
  const { formCreateBtn: createBtn, formEditor: editor, formList: listEl } = els;
  let openId = null;
  let editing = null;
  const tabs = new Map();
  const notice = notSavedNotice(listEl.parentElement);
  stores.onWrite((ok, key) => {
    if (key === FORMS_KEY || key === ANSWERS_KEY) notice(ok);
  });

  // --- the editor --------------------------------------------------------------------------------

  function rowMarkup(item, first) {
    const section = item.section === DEFAULT_SECTION ? '' : item.section;
    return html`<div class="form-row">
<input type="text" class="field form-sec" placeholder="${first ? 'e.g. Methods' : 'Section'}" value="${section}">
<textarea class="field form-q" rows="1" placeholder="${first ? 'e.g. Is the sample size justified?' : 'Question'}">${item.question}</textarea>
<button type="button" class="btn-icon form-row-remove" aria-label="Remove the question" data-tip="Remove the question">${icon('x-lg')}</button></div>`;
  }

  function placeholders() {
    editor.querySelectorAll('.form-row').forEach((row, i) => {
      row.querySelector('.form-sec').placeholder = i === 0 ? 'e.g. Methods' : 'Section';
      row.querySelector('.form-q').placeholder = i === 0 ? 'e.g. Is the sample size justified?' : 'Question';
    });
  }

  function openEditor(set, mode) {
    editing = { id: set.id ?? null };
    const hint = HINTS[mode];
    setHtml(editor, html`${hint ? html`<p class="form-hint">${hint}</p>` : ''}
<input type="text" class="field form-name" placeholder="Name, e.g. Statistical review" value="${set.name ?? ''}">
<input type="text" class="field form-desc" placeholder="What is it for? (optional)" value="${set.description ?? ''}">
<div class="form-cols"><span>Section</span><span>Question</span></div>
<div class="form-rows">${(set.items?.length ? set.items : [{ section: '', question: '' }]).map((item, i) => rowMarkup(item, i === 0))}</div>
<div class="form-foot"><button type="button" class="btn-ghost btn-sm form-add">${icon('plus-lg')} Add question</button>
<span class="form-foot-gap"></span><button type="button" class="btn-ghost btn-sm form-cancel">Cancel</button>
<button type="button" class="btn btn-sm form-save">Save</button></div>`);
    editor.hidden = false;
    draw();
    growAll(editor);
    editor.querySelector('.form-name').focus();
  }

  function closeEditor() {
    editing = null;
    editor.hidden = true;
    editor.replaceChildren();
    draw();
  }

  // Rows in order; an empty section takes the section of the row before.
  function readEditor() {
    let section = '';
    const items = [...editor.querySelectorAll('.form-row')].map((row) => {
      section = row.querySelector('.form-sec').value.trim() || section;
      return { section, question: row.querySelector('.form-q').value };
    });
    const set = { name: editor.querySelector('.form-name').value, description: editor.querySelector('.form-desc').value, items };
    return editing.id ? { ...set, id: editing.id } : set;
  }

  editor.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest('.form-add')) {
      editor.querySelector('.form-rows').append(elementOf(rowMarkup({ section: '', question: '' }, false)));
      editor.querySelector('.form-row:last-child .form-q').focus();
    } else if (target?.closest('.form-row-remove')) {
      target.closest('.form-row').remove();
      placeholders();
    } else if (target?.closest('.form-cancel')) {
      closeEditor();
    } else if (target?.closest('.form-save')) {
      const saved = stores.saveSet(readEditor());
      openId = saved.id;
      closeEditor();
    }
  });

  editor.addEventListener('input', (event) => growField(event.target));

  createBtn.addEventListener('click', () => openEditor({ name: '', description: '', items: [] }, 'blank'));

  // --- the list ----------------------------------------------------------------------------------

  function guide() {
    return html`<div class="form-guide">
<h4 class="form-guide-title">How it works</h4>
<ol class="form-steps">${STEPS.map(([title, text]) => html`<li><b>${title}</b><span>${text}</span></li>`)}</ol>
<h4 class="form-guide-title">Start a set</h4>
<p class="form-guide-text">Copy a journal-informed set and make it your own, or begin with a blank one.</p>
<div class="form-templates">${QUESTION_TEMPLATES.map((t) => html`<button type="button" class="form-template" data-template="${t.id}">
<span class="form-template-name">${shortName(t.name)}</span><span class="form-template-count">${questionsNoun(t.questions.length)}</span></button>`)}
<button type="button" class="form-template form-template-blank">${icon('plus-lg')}<span class="form-template-name">Write your own set</span></button></div></div>`;
  }

  function answersView(set, ms) {
    const answers = ms ? stores.answersOf(ms, set.id) : {};
    const note = ms ? 'Your answers for this manuscript save as you type, and go into the Comments report.' : 'Open a manuscript to write answers.';
    return html`${set.description ? html`<p class="form-set-desc">${set.description}</p>` : ''}<p class="form-answers-note">${note}</p>
${sectionRuns(set.items).map((run) => html`<h5 class="rsec">${run.section}</h5>${run.items.map((item) => html`<div class="fq">
<label class="fq-label" for="fq-${set.id}-${item.index}"><span class="fq-n">${item.index + 1}.</span> ${item.question || `Question ${item.index + 1}`}</label>
<textarea id="fq-${set.id}-${item.index}" class="field fq-answer" rows="2" data-index="${item.index}" placeholder="Your answer…"${ms ? '' : html` disabled`}>${answers[item.index] ?? ''}</textarea></div>`)}`)}`;
  }

  function setBody(set) {
    const ms = getPdfKey();
    const withAi = aiAvailable();
    const tab = withAi && tabs.get(set.id) === 'ai' ? 'ai' : 'answers';
    const body = elementOf(html`<div class="form-set-body">${withAi ? html`<div class="form-tabs" role="tablist">
<button type="button" class="form-tab${tab === 'answers' ? ' active' : ''}" role="tab" data-tab="answers" aria-selected="${String(tab === 'answers')}">Your answers</button>
<button type="button" class="form-tab${tab === 'ai' ? ' active' : ''}" role="tab" data-tab="ai" aria-selected="${String(tab === 'ai')}">AI check</button></div>` : ''}
<div class="form-tab-page"></div></div>`);
    const page = body.querySelector('.form-tab-page');
    if (tab === 'ai') checks.draw(page, set);
    else setHtml(page, answersView(set, ms));
    return body;
  }

  function setRow(set) {
    const open = set.id === openId;
    const row = elementOf(html`<div class="form-set${open ? ' is-open' : ''}" data-id="${set.id}">
<div class="form-set-head"><button type="button" class="form-set-toggle" aria-expanded="${String(open)}">${icon(open ? 'chevron-down' : 'chevron-right')}
<span class="form-set-name">${set.name}</span></button>
<span class="fq-tools"><button type="button" class="btn-icon form-edit" aria-label="Edit the questions" data-tip="Edit the questions">${icon('pencil')}</button>
<button type="button" class="btn-icon form-delete" aria-label="Delete the question set" data-tip="Delete the question set">${icon('trash3')}</button></span></div></div>`);
    if (open) row.append(setBody(set));
    return row;
  }

  function draw() {
    const sets = stores.questionSets();
    listEl.hidden = editing !== null && sets.length === 0;
    if (sets.length === 0) {
      setHtml(listEl, guide());
      return;
    }
    listEl.replaceChildren(...sets.map(setRow));
    growAll(listEl);
  }

  const setOf = (el) => stores.questionSets().find((s) => s.id === el.closest('.form-set')?.dataset.id) ?? null;

  async function removeSet(set) {
    const yes = await confirmDialog({
      title: set.name ? `Delete “${set.name}”?` : 'Delete these questions?',
      body: 'The questions are removed from every manuscript, with the answers written to them.',
      action: 'Delete',
      danger: true,
    });
    if (!yes) return;
    stores.deleteSet(set.id);
    if (openId === set.id) openId = null;
    draw();
  }

  listEl.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const template = target?.closest('.form-template');
    if (template) {
      const t = QUESTION_TEMPLATES.find((x) => x.id === template.dataset.template);
      if (t) openEditor(templateCopy(t), 'copy');
      else openEditor({ name: '', description: '', items: [] }, 'blank');
      return;
    }
    const set = target ? setOf(target) : null;
    if (!set) return;
    if (target.closest('.form-set-toggle')) {
      openId = openId === set.id ? null : set.id;
      draw();
    } else if (target.closest('.form-edit')) {
      openEditor(set, 'edit');
    } else if (target.closest('.form-delete')) {
      removeSet(set);
    } else if (target.closest('.form-tab')) {
      tabs.set(set.id, target.closest('.form-tab').dataset.tab);
      draw();
    }
  });

  listEl.addEventListener('input', (event) => {
    const area = event.target;
    if (!(area instanceof HTMLTextAreaElement) || !area.classList.contains('fq-answer')) return;
    const set = setOf(area);
    const ms = getPdfKey();
    if (set && ms) stores.setAnswer(ms, set.id, Number(area.dataset.index), area.value);
    growField(area);
  });

  draw();
  return { refresh: draw, grow: () => growAll(listEl) };
}
