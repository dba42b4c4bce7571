function main() {
    print("started");
    throw "boom";
}
