function main() {
    print("main takes no arguments");
}
