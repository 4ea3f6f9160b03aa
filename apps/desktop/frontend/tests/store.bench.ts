import { bench, describe } from "vitest";
import { initialWindowState, windowReducer } from "../src/store/windowState";
import { t, tCount } from "../src/i18n/messages";
import { file, jobInfo, rendered } from "./fixtures";

const state = windowReducer(initialWindowState, {
  type: "opened",
  info: jobInfo({ rev: 3, rendered: rendered(3), files: Array.from({ length: 20 }, (_, i) => file(i + 1)) }),
});
const requested = { ...state, requestedRev: 4 };
const event = rendered(4);

describe("reducer", () => {
  bench("rendered (applies)", () => {
    windowReducer(requested, { type: "rendered", event });
  });
  bench("jobUpdated (merge)", () => {
    windowReducer(state, { type: "jobUpdated", info: state.job! });
  });
  bench("rendered (dropped)", () => {
    windowReducer(state, { type: "rendered", event: rendered(2) });
  });
});

describe("messages", () => {
  bench("t", () => {
    t("save.cancel");
  });
  bench("t with values", () => {
    t("save.progress", { done: 3, total: 9 });
  });
  bench("tCount", () => {
    tCount("pdf.code.lines", 1234);
  });
});
