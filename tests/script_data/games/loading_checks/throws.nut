throw "top level failure";
