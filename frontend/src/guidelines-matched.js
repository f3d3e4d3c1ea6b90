// The guideline catalogue, loaded on demand. Empty until the catalogue is filled in.
export const GUIDELINES = [];
