fallbackTried <- fallbackTried + " nut";
