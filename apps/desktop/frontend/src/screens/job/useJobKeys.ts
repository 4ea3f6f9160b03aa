// The job screen's keys: Escape closes the window, Ctrl/Cmd+S saves, the
// zoom keys step the preview, Ctrl/Cmd+V pastes in a paste job. None of
// them acts while a question is open.
import { closeCurrentWindow } from "../../commands";
import { optionsController, pasteController } from "../../controllers";
import { useShortcuts } from "../../controllers/shortcuts";
import { windowStore } from "../../store/stores";
import { isPasteJob, isQuestionOpen } from "../../store/windowState";
import { stepZoom } from "./preview/layout";
import { lastPreviewSize } from "./preview/PreviewPane";

export function useJobKeys(): void {
  useShortcuts((intent) => {
    const state = windowStore.getState();
    if (isQuestionOpen(state)) return false;
    const zoomBy = (direction: number) => {
      const zoom = stepZoom(state.zoom, direction, state.shown?.pages ?? [], lastPreviewSize());
      state.dispatch({ type: "zoom", zoom });
    };
    switch (intent) {
      case "close":
        void closeCurrentWindow();
        return true;
      case "save":
        void optionsController.save();
        return true;
      case "zoomIn":
        zoomBy(1);
        return true;
      case "zoomOut":
        zoomBy(-1);
        return true;
      case "zoomReset":
        state.dispatch({ type: "zoom", zoom: "fit-width" });
        return true;
      case "paste":
        if (!isPasteJob(state)) return false;
        void pasteController.paste();
        return true;
      default:
        return false;
    }
  });
}
