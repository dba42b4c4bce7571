function main() {
    print("start");
    Rect(1, 2);
    print("not reached");
}
