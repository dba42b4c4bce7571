// Window icons larger than an X request may carry once ended the engine with exit code 1
// (or hung it in the exit handlers); they are shrunk to 256 x 256 at most, and the game
// goes on with its window.
function main() {
    OpenWindow(64, 48, false);
    foreach (size in [[2048, 2048], [4097, 3], [3, 4097], [3001, 2999], [8192, 8192]]) {
        local icon = Canvas(size[0], size[1]);
        icon.fill(CreateColor(30, 60, 90));
        SetWindowIcon(icon);
        print("icon " + size[0] + " x " + size[1]);
    }
    ShowFrame();
    UpdateInput();
    SetWindowTitle("still here");
    DrawPoint(5, 6, RED);
    local frame = CloneFrame(Rect(5, 6, 1, 1));
    print(GetWindowTitle() + ", pixel " + (frame.getPixel(0, 0) == RED));
}
