def adults: [.[] | select(.age >= 18)];
