function main() {
    print("main must not run");
}
throw "early";
