// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, expect, it } from "vitest";
import { createWindowStore } from "../src/store/stores";
import { useStore } from "../src/store/useStore";
import { appError, jobInfo } from "./fixtures";

afterEach(cleanup);

it("a screen is drawn again only when its slice changes", () => {
  const store = createWindowStore();
  let draws = 0;
  function Zoom() {
    draws++;
    return <span>{useStore(store, (s) => s.zoom)}</span>;
  }
  const { container } = render(<Zoom />);
  expect([draws, container.textContent]).toEqual([1, "fit-width"]);
  act(() => {
    const { dispatch } = store.getState();
    dispatch({ type: "opened", info: jobInfo() });
    dispatch({ type: "openFailed", error: appError() });
    dispatch({ type: "zoom", zoom: "fit-width" });
  });
  expect(draws).toBe(1);
  act(() => store.getState().dispatch({ type: "zoom", zoom: "actual" }));
  expect([draws, container.textContent]).toEqual([2, "actual"]);
});
