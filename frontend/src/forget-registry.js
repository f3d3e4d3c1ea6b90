// Every store that keeps something per manuscript joins here, so that removing a manuscript from
// the library removes all of it: nothing comes back when the same file is added again, and
// nothing keeps filling the origin's shared storage quota.
import { browserStorage, isPlainObject, readJson, writeJson } from './storage.js';

// The key the per-manuscript stores file an entry under: white space collapsed and trimmed.
export const manuscriptKey = (pdfKey) => String(pdfKey ?? '').replace(/\s+/g, ' ').trim();

export function createForgetRegistry() {
  const stores = new Set();
  return {
    // forget(pdfKey) drops the store's entry for the manuscript; answers a function that leaves.
    join(forget) {
      stores.add(forget);
      return () => stores.delete(forget);
    },
    forget(pdfKey) {
      for (const forget of stores) {
        try {
          forget(pdfKey);
        } catch (error) {
          console.error('a store could not forget a manuscript', error);
        }
      }
    },
  };
}

// A store kept as one object manuscript key → entry under storageKey, read when it is asked.
export function forgetEntry(storageKey, { storage = browserStorage(), keyOf = manuscriptKey } = {}) {
  return (pdfKey) => {
    const entries = readJson(storageKey, null, storage);
    const key = keyOf(pdfKey);
    if (!isPlainObject(entries) || !key || !Object.hasOwn(entries, key)) return;
    delete entries[key];
    writeJson(storageKey, entries, storage);
  };
}

// The notes, the answers to the reader's questions, their AI checks and the chat history are
// written by their own views; their entries go here too.
export const NOTES_KEY = 'vt_doriv_comments_v1';
export const ANSWERS_KEY = 'vt_doriv_reviewer_answers_v1';
export const QUESTION_CHECKS_KEY = 'vt_doriv_question_checks_v1';
export const CHAT_HISTORY_KEY = 'vt_doriv_chat_history_v1';

export const forgetRegistry = createForgetRegistry();
for (const key of [NOTES_KEY, ANSWERS_KEY, QUESTION_CHECKS_KEY, CHAT_HISTORY_KEY]) forgetRegistry.join(forgetEntry(key));
