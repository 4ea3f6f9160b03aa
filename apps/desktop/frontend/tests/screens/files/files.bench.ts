import { bench, describe } from "vitest";
import { listLines } from "../../../src/screens/job/files/rows";
import { initialWindowState, windowReducer } from "../../../src/store/windowState";
import { file, jobInfo, rendered } from "../../fixtures";

// A 5,000-file folder job: runs of 50 files per folder.
const files = Array.from({ length: 5000 }, (_, i) => file(i + 1, { folder: `box/${Math.floor(i / 50)}` }));
const state = windowReducer(initialWindowState, {
  type: "opened",
  info: jobInfo({ mode: "Merge", files, rev: 3, rendered: rendered(3) }),
});
const update = jobInfo({ mode: "Merge", files: files.map((f) => ({ ...f, status: "Rendering" as const })), rev: 4 });

describe("a 5,000-file job", () => {
  bench("jobUpdated", () => {
    windowReducer(state, { type: "jobUpdated", info: update });
  });
  bench("listLines", () => {
    listLines(files, new Set(["box/3"]));
  });
});
